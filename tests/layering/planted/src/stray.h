// a header no library lists
