// tallivo-cli: the 金種表 of a list of amounts, for payroll and cash orders.

#include "batch.h"
#include "command_line.h"
#include "report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace tallivo;
using namespace tallivo::cli;

namespace {

void printLine(const batch::BadLine& bad, const char* what)
{
    // Long lines are cut for the message, at a character boundary.
    std::string text = bad.text;
    constexpr std::size_t kShown = 120;
    if (text.size() > kShown) {
        std::size_t cut = kShown;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
        text += "…";
    }
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    }
    std::fprintf(stderr, "tallivo-cli: %s:%ld: %s%s: %s\n", bad.file.c_str(), bad.line, bad.reason,
                 what, text.c_str());
}

void printBadLine(const batch::BadLine& bad)
{
    printLine(bad, "");
}

void printSkippedHeader(const batch::BadLine& header)
{
    printLine(header, "として読み飛ばしました (--header=no で金額として読みます)");
}

// Reads every input into the batch; the status of the first that fails.
int readInputs(const std::vector<std::string>& inputs, batch::Batch& batch)
{
    for (const std::string& name : inputs) {
        const bool standardInput = name == "-";
        std::FILE* input = standardInput ? stdin : std::fopen(name.c_str(), "rb");
        if (!input) {
            std::fprintf(stderr, "tallivo-cli: %s: %s\n", name.c_str(), std::strerror(errno));
            return kUnreadableInput;
        }
        std::string error;
        const bool ok = batch::readInput(input, standardInput ? "(stdin)" : name, batch, error);
        if (!standardInput)
            std::fclose(input);
        if (!ok) {
            std::fprintf(stderr, "tallivo-cli: %s: %s\n", name.c_str(), error.c_str());
            return kUnreadableInput;
        }
    }
    return kOk;
}

} // namespace

int main(int argc, char* argv[])
{
    const ParsedCommandLine parsed =
        parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    std::fputs(parsed.error.c_str(), stderr);
    if (!parsed.commandLine) {
        std::fputs(parsed.output.c_str(), stdout);
        return std::fflush(stdout) == 0 ? parsed.exitStatus : kOutputFailed;
    }
    const CommandLine& commandLine = *parsed.commandLine;

    batch::Batch batch(commandLine.reading);
    batch.onBadLine = printBadLine;
    batch.onHeaderSkipped = printSkippedHeader;
    if (const int status = readInputs(commandLine.inputs, batch); status != kOk)
        return status;

    if (batch.badLineCount() > 0 && !commandLine.skipBad) {
        std::fprintf(stderr,
                     "tallivo-cli: %lld 行が金額として読めません。表は書きません "
                     "(--skip-bad で読めない行を除いて書けます)。\n",
                     static_cast<long long>(batch.badLineCount()));
        return kBadLines;
    }
    writeReport(stdout, batch, commandLine.report);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tallivo-cli: standard output: %s\n", std::strerror(errno));
        return kOutputFailed;
    }
    return kOk;
}
