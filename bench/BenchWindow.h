/*
 * Keeps the window's position, the rows' targets and their check marks in public fields, so that a
 * benchmark sets or reads directly what the settings steps reach through the MainWindowAccess
 * overrides.
 */
#pragma once

#include "WindowContract.h"

#include <array>
#include <cstdint>

// The main window as the settings steps see it, for the benchmarks that save without a toolkit.
class BenchWindow : public quorvel::MainWindowAccess {
public:
    std::int32_t Top() const override { return top; }
    std::int32_t Left() const override { return left; }
    void SetTop(std::int32_t value) override { top = value; }
    void SetLeft(std::int32_t value) override { left = value; }
    std::array<quorvel::DateTime, quorvel::kRowCount>& Targets() override { return targets; }
    const std::array<quorvel::DateTime, quorvel::kRowCount>& Targets() const override { return targets; }
    // Rows count from 1, so row 1 is checked[0]; the index is not checked and must lie in 1 to
    // kRowCount.
    bool Checked(int row) const override { return checked[row - 1]; }
    void SetChecked(int row, bool value) override { checked[row - 1] = value; }

    std::int32_t top = 0, left = 0;
    std::array<quorvel::DateTime, quorvel::kRowCount> targets{};
    std::array<bool, quorvel::kRowCount> checked{};
};
