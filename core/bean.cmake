# The background task runner and the component bean.
target_sources(nimbrel_module PRIVATE
  src/ProgressDeamonEx.cpp
  src/NimbrelBean.cpp
  src/NimbrelBeanInit.cpp
  src/NimbrelBeanApply.cpp
)
target_link_libraries(nimbrel_module PUBLIC quarnnet)
