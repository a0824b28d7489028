// test file
