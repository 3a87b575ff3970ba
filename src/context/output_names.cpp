#include "context/output_names.h"

namespace mivu {
namespace {

size_t start_of_last_component(std::u16string_view name) {
  const size_t separator = name.find_last_of(kPathSeparators);
  return separator == name.npos ? 0 : separator + 1;
}

// With its dot, in lower case. Empty when there is none.
Path extension_of(std::u16string_view name) {
  const size_t dot = name.rfind(u'.');
  if (dot == name.npos || dot < start_of_last_component(name)) return {};
  Path extension(name.substr(dot));
  for (char16_t& letter : extension) {
    if (letter >= u'A' && letter <= u'Z') letter += u'a' - u'A';
  }
  return extension;
}

// Cut at the first dot of the last component, unless that dot ends the name.
Path stem_of(const Path& name) {
  const size_t dot = name.find(u'.', start_of_last_component(name));
  return dot == name.size() - 1 ? name : name.substr(0, dot);
}

}  // namespace

OutputNames derive_output_names(std::u16string_view base_name) {
  const Path base(base_name.empty() ? u"KorvaneMpeg" : base_name);
  const Path extension = extension_of(base);
  return {.program = extension.empty() ? base + u".mpg" : base,
          .video = extension == u".m1v" || extension == u".m2v" ? base : base + u".m2v",
          .audio = extension == u".mpa" ? base : stem_of(base) + u".mpa"};
}

}  // namespace mivu
