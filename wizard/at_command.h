// Joins modem commands into one AT command line.
#pragma once

#include <string>
#include <vector>

class CAtCommand {
public:
    CAtCommand();
    virtual ~CAtCommand();

    // Both are stored lower-cased byte by byte ("A".."Z" only).
    void SetDelimiter(const std::string &delimiter);
    void SetTerminator(const std::string &terminator);
    // Appends a copy of the command, unchanged.
    void AddCommand(const std::string &command);
    // Replaces out with the line: each command behind "AT" when the
    // delimiter is "<cr>", else one "AT" and the commands joined by the
    // delimiter. No command gives an empty line; the terminator never
    // appears in it.
    void Build(std::string &out) const;

    const std::string &Delimiter() const { return delimiter_; }
    const std::string &Terminator() const { return terminator_; }

private:
    std::string prefix_;
    std::string delimiter_;
    std::string terminator_;
    std::vector<std::string> commands_;
};
