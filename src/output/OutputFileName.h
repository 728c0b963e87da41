// Output files never overwrite anything: each gets the source's name with
// "_new" and the first free number.
#pragma once

#include <string>
#include <vector>

namespace orbisk {

// outputDir + source name without extension + "_new" + "001".."999", "1000"..
// + ext (with its dot). A name longer than kMaxPlainPartialBase bytes (so that
// it and its partial file fit the file system) has the source's name cut at a
// character boundary. A candidate is skipped while anything exists under
// that name or its partial file's (a dangling link included: OutputNameTaken,
// so a name another run is writing counts) or while it equals one of queuedNames,
// the outputs of tasks already queued, ignoring letter case and blanks at
// either end. An outputDir without a closing "/" gets one.
// The engine continues this series when a name is taken by the time its task
// creates the file (NextNumberedName in its OutputMuxer): keep the two in step.
std::string MakeOutputFileName(const std::string& outputDir, const std::string& sourceFile, const std::string& ext,
                               const std::vector<std::string>& queuedNames);

}  // namespace orbisk
