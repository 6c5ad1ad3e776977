// SPDX-License-Identifier: MIT
// The one error every program throws about a file: which file, what went wrong, and the kind of
// failure where a caller answers differently. Formatted once, as "<path>: <reason>".
#pragma once

#include <exception>
#include <string>
#include <utility>

class Failure : public std::exception
{
public:
    enum class Kind {
        Failed, // anything else: the message says it all
        Exists, // an output that was not to be replaced exists
    };

    Failure(std::string path, std::string reason, Kind kind = Kind::Failed)
        : path_(std::move(path)), reason_(std::move(reason)), kind_(kind),
          text_(path_ + ": " + reason_)
    {
    }

    const std::string& Path() const { return path_; }
    const std::string& Reason() const { return reason_; }
    Kind GetKind() const { return kind_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string path_;
    std::string reason_;
    Kind kind_;
    std::string text_;
};
