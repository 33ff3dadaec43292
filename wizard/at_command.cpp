#include "at_command.h"

namespace {

const size_t kCommandRoomStep = 10;

std::string LowerBytes(const std::string &text) {
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

CAtCommand::CAtCommand() : prefix_("AT") { commands_.reserve(kCommandRoomStep); }

CAtCommand::~CAtCommand() = default;

void CAtCommand::SetDelimiter(const std::string &delimiter) { delimiter_ = LowerBytes(delimiter); }

void CAtCommand::SetTerminator(const std::string &terminator) { terminator_ = LowerBytes(terminator); }

void CAtCommand::AddCommand(const std::string &command) {
    if (commands_.size() == commands_.capacity()) commands_.reserve(commands_.capacity() + kCommandRoomStep);
    commands_.push_back(command);
}

void CAtCommand::Build(std::string &out) const {
    out.clear();
    const bool eachOwnPrefix = delimiter_ == "<cr>";
    for (size_t i = 0; i < commands_.size(); ++i) {
        if (eachOwnPrefix) {
            out += prefix_;
        } else if (i == 0) {
            out = prefix_;
        } else {
            out += delimiter_;
        }
        out += commands_[i];
    }
}
