#pragma once

// The command's arguments and standard streams, the same on every platform:
// arguments in UTF-8, standard input and output as bytes.

#include <cstdio>
#include <string>
#include <vector>

namespace tallivo::cli {

// The arguments after the program's name, in UTF-8. Windows hands main() its
// arguments in the ANSI code page, which loses Japanese file names; they are
// taken from the UTF-16 command line there, and, as Windows programs do, an
// argument with * or ? outside quotes stands for the files it matches (in
// name order; itself when none does), the shell leaving that to the program.
std::vector<std::string> commandLineArguments(int argc, char* argv[]);

// On Windows: standard input and output in binary mode (text mode turns the
// CSV's CRLF into CR CR LF and ends the input at a Ctrl+Z byte). Standard
// output and error that are a console are written through the console's own
// UTF-16 interface, which shows every character whatever the console's code
// page; files and pipes get the bytes as they are. Elsewhere nothing needs
// doing.
void prepareStandardStreams();

// Whether the stream was a console when the program started.
bool isConsole(std::FILE* stream);

// Whether a stream is a file on disk, which can be read twice. Windows leaves
// the result of seeking a pipe or a console undefined, so there the kind of
// handle decides; elsewhere a seek that works tells. Leaves it at its end.
bool isSeekableFile(std::FILE* stream);

} // namespace tallivo::cli
