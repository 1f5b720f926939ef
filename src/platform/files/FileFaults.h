#pragma once

#include <functional>
#include <string>

namespace zorvan::platform {

// Failures that tests make the file layer report, as a full disk (ENOSPC) or a process out of
// descriptors (EMFILE) would, at the moment they choose. Each open of a file for reading and each
// replacement of a file asks the installed hook, which answers an errno to fail with, or 0 to go
// on. In a game none is installed, and asking costs one atomic load.
enum class FileOperation { read, write };
using FileFault = std::function<int(FileOperation operation, const std::string& path)>;

// None removes the hook.
void setFileFault(FileFault fault);
// The errno the hook answers for the operation, or 0.
int injectedFileFault(FileOperation operation, const std::string& path);

}  // namespace zorvan::platform
