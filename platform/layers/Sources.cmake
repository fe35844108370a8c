target_sources(qor_platform PRIVATE
  layers/Layers.cpp layers/Layers.h
  layers/ScrollView32.cpp layers/ScrollView32.h
)
