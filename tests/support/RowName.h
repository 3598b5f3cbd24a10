#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quorvel::test_rows {

// The name of a table row in a parameterised suite: the row's own `name` field, so that a failure, and
// CTest's entry for the row, say which case it is.
struct RowName {
    template <class Row> std::string operator()(const testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

} // namespace quorvel::test_rows
