// EXPECT_THROW_MESSAGE(statement, Type, message): the statement throws a
// Type whose message is exactly message: an error's whole message() (which
// may hold a NUL that what() would cut), any other exception's what().
//
// Further arguments are gmock matchers of the error caught, for what else it
// must carry: Property("field", &Exception::field, Optional(13)). Like any EXPECT,
// the assertion takes `<< context` and the test goes on after a failure.
// Built on gmock's Throws, which does the catching and the reporting.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "panel/errors.h"

namespace kestrune::test {

inline std::string messageOf(const Exception& e) { return e.message(); }
inline std::string messageOf(const std::exception& e) { return e.what(); }

MATCHER_P(HasMessage, expected, "whose message is " + ::testing::PrintToString(std::string(expected))) {
    const std::string message = messageOf(arg);
    *result_listener << "whose message is " << ::testing::PrintToString(message);
    return message == expected;
}

}  // namespace kestrune::test

#define EXPECT_THROW_MESSAGE(statement, Type, message, ...)                   \
    EXPECT_THAT([&] { statement; }, ::testing::Throws<Type>(::testing::AllOf( \
                                        ::kestrune::test::HasMessage(message) __VA_OPT__(, ) __VA_ARGS__)))
