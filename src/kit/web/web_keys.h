// KeyboardEvent.code, the physical key whatever the layout, to the kit's key numbering.
#pragma once

#include <span>
#include <string_view>

struct DomKey {
  const char* code;  // KeyboardEvent.code
  int kit_code;
};

// Every key the kit reads in a page: the keys whose browser action the page takes over.
std::span<const DomKey> DomKeys();
// The kit's code for a KeyboardEvent.code; 0 for keys the numbering has no code for.
int KitCodeOfDomCode(std::string_view code);
