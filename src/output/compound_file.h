// The compound file (OLE2 structured storage, version 3 with 512-byte sectors) that an Excel 5.0
// workbook lives in: a root storage holding exactly one stream. Written from the published layout
// so that the Windows build needs no library for it; the layout is described in docs/output.md.
#pragma once

#include <string>
#include <string_view>

namespace irv {

// The whole file: header, FAT (with DIFAT sectors when it outgrows the header), directory and
// the stream; a stream shorter than 4096 bytes goes into the mini stream, as readers expect.
// REQUIRES: name is ASCII, at most 31 characters; data is shorter than 2 GiB.
std::string compound_file_with_stream(std::string_view name, std::string_view data);

}  // namespace irv
