#pragma once
// A bound on stored XML text before TinyXML sees it. TinyXML parses nested elements by
// recursion and builds every node on the heap, so a crafted document could exhaust the host's
// stack or memory; our documents are a few kilobytes, four levels deep, with a few hundred
// elements.
//
// The check is a strict scan of the markup: start tags, end tags, empty-element tags, comments,
// CDATA sections and processing instructions; anything else that starts with '<' (a DOCTYPE,
// a stray '<') is refused. Every '<' that TinyXML would read as a new element is counted here.

#include <cstddef>
#include <string_view>

namespace ferrolith {

struct XMLShapeLimits {
  size_t maxBytes = 256 * 1024;
  int maxDepth = 16;
  int maxElements = 4096;
};

// True when the text is within the limits and its tags balance.
bool IsWithinXMLBounds(std::string_view text, const XMLShapeLimits& limits = {});

} // namespace ferrolith
