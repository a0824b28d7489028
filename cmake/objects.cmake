# Targets that link a particular build of the user model. They come last,
# once the libraries, tests and benchmarks exist.
if(TARGET movrausr_bench)
  target_link_libraries(movrausr_bench PRIVATE movrausr_first)
endif()
