#include <gtest/gtest.h>

#include "shell/panel_helpers.h"
#include "sources/disks.h"

namespace pixelune {
namespace {

TEST(ExpandInsert, TokensGoToTheBoxThatLastHadTheFocus) {
  TemplateBoxes boxes;
  boxes.texts = {"CPU ", "", "x", ""};
  CurrentLine current;
  // Before any box had the focus: line 1.
  EXPECT_EQ(InsertToken(boxes, current, "charge").boxIndex, 0);
  EXPECT_EQ(boxes.texts[0], "CPU %%charge");

  current.OnBoxFocused(2);
  EXPECT_EQ(current.Get(), 3);
  const InsertResult r = InsertToken(boxes, current, "mem_t");
  EXPECT_EQ(r.boxIndex, 2);
  EXPECT_TRUE(r.focus);
  EXPECT_EQ(boxes.texts[2], "x%%mem_t");

  current.OnBoxFocused(7);  // not a box: ignored
  EXPECT_EQ(current.Get(), 3);

  current.OnBoxFocused(1);
  // Index 1 selects the "%%_u" prefix and the label's drive letter follows in lower case.
  AppendTokenText(boxes, current, DiskInsertToken(1, "D:\\ - DATA"));
  EXPECT_EQ(boxes.texts[1], "%%_ud");
}

TEST(ExpandInsert, ADisabledCurrentBoxSendsTheTokenToTheFirstEnabledOne) {
  TemplateBoxes boxes;
  boxes.enabled = {true, true, false, false};  // display went from four lines to two
  CurrentLine current;
  current.OnBoxFocused(3);
  const InsertResult r = InsertToken(boxes, current, "date");
  EXPECT_EQ(r.boxIndex, 0);
  EXPECT_TRUE(r.focus);
  EXPECT_EQ(boxes.texts[0], "%%date");
  EXPECT_EQ(boxes.texts[3], "");

  boxes.enabled = {false, false, false, false};
  // With no box enabled the token still lands in the current box, but without the focus.
  const InsertResult none = InsertToken(boxes, current, "time");
  EXPECT_EQ(none.boxIndex, 3);
  EXPECT_FALSE(none.focus);
  EXPECT_EQ(boxes.texts[3], "%%time");
}

}  // namespace
}  // namespace pixelune
