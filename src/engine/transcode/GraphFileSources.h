// The filters that open a file of their own ("movie", "amovie") hand their
// file name to FFmpeg's URL reader, and the graph opens it while it is being
// parsed: a relative "pipe:0" would read standard input, "co:lon.png" would
// find no protocol. The graph text is rewritten before it is parsed so that
// every such name is opened as the file it names.
#pragma once

#include <string>

namespace orbisk {

// graph with the file name of every movie and amovie filter turned into the
// URL of that file; every other byte unchanged. A graph the rewrite cannot
// read is returned as it is (the parser then says what is wrong with it).
std::string WithFileSources(const std::string& graph);

}  // namespace orbisk
