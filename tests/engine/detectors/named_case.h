// Readable names for parameterised detector tests.
#pragma once

#include <cctype>
#include <string>

// Test names from the `name` field of a parameter table.
struct NamedCase {
    template <class Info>
    std::string operator()(const Info& info) const {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    }
};
