set(top_libraries libcpp libdorl libhesk)
set(owned_libcpp realmat realmat_detail)
set(owned_libdorl mcmc likehood)
set(owned_libhesk rfunc)
