#pragma once

// Helpers shared by the tests of several folders.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using Env = std::map<std::string, std::optional<std::string>>;

// Sets environment variables for one scope (nullopt unsets one) and restores them after.
class EnvScope final {
public:
    explicit EnvScope(const Env& values) {
        for (const auto& [name, value] : values) {
            const char* old = getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            Set(name, value);
        }
    }
    ~EnvScope() {
        for (const auto& [name, value] : m_saved)
            Set(name, value);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    static void Set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    Env m_saved;
};
