target_sources(qor_platform PRIVATE
  richtext/ComponentStream.cpp richtext/ComponentStream.h
  richtext/RVDocument.cpp richtext/RVDocument.h
  richtext/RVFReader.cpp richtext/RVFReader.h
  richtext/RVFWriter.cpp richtext/RVFWriter.h
  richtext/RVPrintPages.cpp richtext/RVPrintPages.h
  richtext/RVStyle.cpp richtext/RVStyle.h
  richtext/RVStyleProperties.cpp richtext/RVStyleProperties.h
  richtext/RVTextDocument.cpp richtext/RVTextDocument.h
  richtext/RichView.cpp richtext/RichView.h
)
