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

// False, with a reason naming the directory, when the resource directory is
// not there: nothing the program shows could then be found.
bool lqCheckResourceDirectory(std::string* error = nullptr);
// One log line naming a resource the program asked for and did not find; a
// name is reported once, however often it is asked for again.
void lqReportMissingResource(const std::string& name);
// One log line naming a file that is there but cannot be used (cut short,
// not of its kind, unreadable), with the reason; each file once per run, so
// a scene that loads it every frame does not flood the log. A file inside
// the resource directory is named by its path there.
void lqReportDamagedResource(const std::string& path, const std::string& reason);
