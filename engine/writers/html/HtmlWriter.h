#pragma once
// The HTML writer: a document as one web page (TDoc::Save with sfHtml), the main text, then
// the footnotes, then the endnotes; headers and footers are not written. While a copy to the
// clipboard runs the page carries the fragment markers around its body and links its
// pictures by file URL. Pictures and the background go where the installed web export says
// (WebExport.h).
//
// The page is HTML5 that parses without errors: every text of the document, of a file or of
// the user reaches it escaped (HtmlText.h), addresses whose scheme runs code are written as
// text, and a horizontal line in a paragraph closes the paragraph around its <hr>.

#include <cstdint>

namespace vel {

class TSaveContext;

// 0 written, 2 failed (any error while writing is caught).
uint8_t WriteHtml(TSaveContext& ctx);

} // namespace vel
