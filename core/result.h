#pragma once

// What a call that can fail gives back: its value, or the error that says
// where and why. One shape for every such call, so a caller reads them all
// the same way; [[nodiscard]], so a failure is never dropped by forgetting to
// look.

#include "core/text_error.h"

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace tallivo {

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(TextError error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() &
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    const T& value() const&
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    T&& value() &&
    {
        assert(ok());
        return std::get<0>(std::move(m_state));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const TextError& error() const
    {
        assert(!ok());
        return std::get<1>(m_state);
    }

private:
    std::variant<T, TextError> m_state;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(TextError error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }

    const TextError& error() const
    {
        assert(!ok());
        return *m_error;
    }

private:
    std::optional<TextError> m_error;
};

} // namespace tallivo
