// Where named resources (imageNamed) are looked up: the directory given on
// the command line (--resources=DIR), else "Resources" beside the executable.
// A stand-in until the bundle's resource lookup exists; it should then
// forward to it.
#pragma once

#include <string>

void lqSetResourceDirectory(const std::string& dir);  // empty: back to the default
std::string lqResourceDirectory();
// The full path of an existing file of that name in the resource directory,
// or empty.
std::string lqResourcePath(const std::string& file);
