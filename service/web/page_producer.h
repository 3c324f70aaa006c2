// page_producer.h - `TPageProducer`: a template page with tags filled in
// at request time.
//
// A tag is written "<#" + name + optional parameters + ">"; the handler
// receives the name and the parameter text and says what replaces the tag.
// Text without a closing ">" after "<#" stays as it is.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zarvo::service {

// `TPageProducer` - fills the monitor page's tags.
class TPageProducer {
 public:
  using TagHandler = std::function<void(std::string_view tag_name, std::string_view tag_params,
                                        std::string& replace_text)>;

  TPageProducer(std::string_view html_template, TagHandler on_html_tag)
      : FTemplate(html_template), FOnHtmlTag(std::move(on_html_tag)) {}

  std::string Content() const;

 private:
  std::string_view FTemplate;
  TagHandler FOnHtmlTag;
};

}  // namespace zarvo::service
