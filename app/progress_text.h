#pragma once
// Texts of the status line and the progress of a run. Counts on screen are grouped by three
// digits with ",".
#include <cstdint>
#include <string>

namespace veskaro::app {

inline constexpr const char* kStatusReady =
    "指定したフォルダーに含まれる全てのファイル情報をCSV形式でファイルに出力します。";
inline constexpr const char* kStatusDiffStarting = "[新旧ﾌｧｲﾙ比較]";
inline constexpr const char* kStatusEnded = "処理終了";

// 1234567 gives "1,234,567"; 0 gives "0".
std::string GroupDigits(std::uint64_t n);

// "ﾌｧｲﾙ情報取得中。ﾌｧｲﾙ数: n" while total is 0, "CSVﾌｧｲﾙに書き込み中。ﾌｧｲﾙ数: n/t" after.
std::string ScanStatusText(std::uint32_t files, std::uint32_t total);
// "新旧ﾌｧｲﾙ比較中。ﾌｧｲﾙ数: n/t".
std::string DiffStatusText(std::uint32_t files, std::uint32_t total);
// Window title while the main window is minimised: "ﾌｧｲﾙ数: n".
std::string MinimisedTitleText(std::uint32_t files);

}  // namespace veskaro::app
