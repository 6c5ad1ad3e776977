// The converter's one error type.
#pragma once

#include <stdexcept>
#include <string>

namespace Convert {

// The conversion cannot go on. what() is "<file>: <reason>", one line for the user.
class Failure : public std::runtime_error
{
public:
    Failure(const std::string& file, const std::string& reason)
        : std::runtime_error(file + ": " + reason)
    {
    }
};

} // namespace Convert
