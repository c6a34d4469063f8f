/*
 * Edits a field directly in video memory: the screen cells are the only working copy of the text,
 * and the string is written back from them when an exit key arrives. EditField draws the text and
 * loops over keys, handing each to ExtendedKey or OrdinaryKey. These change the cells and the
 * shared FieldEditor, and their Next value says how much of the cursor must be set again before
 * the next key is read.
 */
#include "screen/edit_field.h"

#include <optional>

#include "platform/pc/keyboard.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc_services.h"
#include "screen/cursor_shape.h"
#include "screen/help_box.h"
#include "screen/video_access.h"

namespace picpress {
namespace {

constexpr uint8_t kBlank = ' ';

struct FieldEditor {
  Pc& pc;
  VideoTarget target;
  const std::string& text;  // as passed in, for Alt-R
  bool numericOnly = false;
  bool upperCase = false;
  uint8_t editAttribute = 0;
  int row = 0;
  int startColumn = 0;
  int endColumn = 0;  // startColumn - 1 for an empty field
  int cursorColumn = 0;
  bool insertMode = false;
};

uint16_t Offset(const FieldEditor& e, int column) {
  return CellOffset(e.row, column);
}
// The attribute is the second byte of a cell, right after its character.
uint16_t AttributeOffset(const FieldEditor& e, int column) {
  return static_cast<uint16_t>(Offset(e, column) + 1);
}

uint8_t Shown(const FieldEditor& e, uint8_t c) {
  if (e.upperCase && c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  return c;
}

bool Empty(const FieldEditor& e) {
  return e.endColumn < e.startColumn;
}

// The field as passed in, every cell in the edit attribute.
void DrawPassedText(FieldEditor& e) {
  // The cursor column is left alone, so Alt-R restores the text without moving the cursor.
  for (int i = 0; i < static_cast<int>(e.text.size()); ++i)
    PutCell(e.pc, e.target, Offset(e, e.startColumn + i),
            MakeCell(Shown(e, static_cast<uint8_t>(e.text[i])), e.editAttribute));
}

void Clear(FieldEditor& e) {
  for (int column = e.startColumn; column <= e.endColumn; ++column)
    PutCell(e.pc, e.target, Offset(e, column), MakeCell(kBlank, e.editAttribute));
  e.cursorColumn = e.startColumn;
}

// The last column that holds a non-blank character, or nothing for an all-blank field.
std::optional<int> LastNonBlank(FieldEditor& e) {
  // Searching from the right keeps blanks inside the text: only trailing ones are passed over.
  for (int column = e.endColumn; column >= e.startColumn; --column)
    if (GetByte(e.pc, e.target, Offset(e, column)) != kBlank) return column;
  return std::nullopt;
}

// The cells right of the cursor move one to the left; the end column's character is blanked.
void DeleteAtCursor(FieldEditor& e) {
  // In an empty field the end column lies left of the start, so the blank written below would land
  // outside the field.
  if (Empty(e)) return;
  // With the end at column 14 and the cursor at 12, the two cells 13 and 14 move to 12 and 13, and
  // 14 is blanked. The ranges overlap with the target on the left, so the copy must ascend or it
  // would overwrite cells not yet moved.
  MoveCells(e.pc, e.target, VideoCells(Offset(e, e.cursorColumn + 1)), VideoCells(Offset(e, e.cursorColumn)),
            e.endColumn - e.cursorColumn, MoveOrder::Ascending);
  PutByte(e.pc, e.target, Offset(e, e.endColumn), kBlank);
}

// Judges one character by itself, not the number's form: a field can still end up holding "1-E.".
bool AllowedInNumber(uint8_t c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'E' || c == 'e';
}

// False when the key is refused.
bool Type(FieldEditor& e, uint8_t c) {
  // The cursor of an empty field stands on a cell that does not belong to it, so nothing may be
  // written there.
  if (Empty(e)) return false;
  if (e.numericOnly && !AllowedInNumber(c)) return false;
  // The character in the end column falls out of the field.
  if (e.insertMode)
    MoveCells(e.pc, e.target, VideoCells(Offset(e, e.cursorColumn)),
              VideoCells(Offset(e, e.cursorColumn + 1)), e.endColumn - e.cursorColumn, MoveOrder::Descending);
  // Only the character byte is written; the cell keeps its attribute.
  PutByte(e.pc, e.target, Offset(e, e.cursorColumn), Shown(e, c));
  // On the end column the cursor stays, so that further characters replace the last one.
  if (e.cursorColumn < e.endColumn) ++e.cursorColumn;
  return true;
}

// Goes to the cell after the last non-blank one, where typing would continue. In a field over
// columns 10 to 14, "AB" puts the cursor on 12, while a full field keeps it on 14, inside the
// field.
void MoveToEnd(FieldEditor& e) {
  std::optional<int> last = LastNonBlank(e);
  if (!last)
    e.cursorColumn = e.startColumn;
  else
    e.cursorColumn = *last < e.endColumn ? *last + 1 : e.endColumn;
}

std::optional<uint8_t> ExitCodeOfKey(uint8_t c) {
  switch (c) {
    case kEnterKey:
      return kExitEnter;
    case kEscKey:
      return kExitEsc;
    case kTabKey:
      return kExitTab;
    default:
      return std::nullopt;
  }
}

std::optional<uint8_t> ExitCodeOfScan(uint8_t scan) {
  if (scan == static_cast<uint8_t>(ScanCode::Up)) return kExitUp;
  if (scan == static_cast<uint8_t>(ScanCode::Down)) return kExitDown;
  // Relies on the scan codes of F1 to F10 being consecutive: F3 is two past F1 and gives 11 + 2 =
  // 13.
  if (scan >= static_cast<uint8_t>(ScanCode::F1) && scan <= static_cast<uint8_t>(ScanCode::F10))
    return static_cast<uint8_t>(kExitF1 + (scan - static_cast<uint8_t>(ScanCode::F1)));
  return std::nullopt;
}

// What the main loop does after a key.
enum class Next { SetShape, PlaceCursor, ReadKey, Leave };

// Writes exitCode only when it returns Leave; for other keys the caller's value stands.
Next ExtendedKey(FieldEditor& e, uint8_t scan, uint8_t& exitCode) {
  if (std::optional<uint8_t> code = ExitCodeOfScan(scan)) {
    exitCode = *code;
    return Next::Leave;
  }
  switch (static_cast<ScanCode>(scan)) {
    case ScanCode::Left:
      if (e.cursorColumn > e.startColumn) --e.cursorColumn;
      return Next::PlaceCursor;
    case ScanCode::Right:
      if (e.cursorColumn < e.endColumn) ++e.cursorColumn;
      return Next::PlaceCursor;
    case ScanCode::Home:
      e.cursorColumn = e.startColumn;
      return Next::PlaceCursor;
    case ScanCode::End:
      MoveToEnd(e);
      return Next::PlaceCursor;
    case ScanCode::Del:
      DeleteAtCursor(e);
      return Next::PlaceCursor;
    case ScanCode::Ins:
      // The cursor's shape shows the mode, so it has to be set again.
      e.insertMode = !e.insertMode;
      return Next::SetShape;
    case ScanCode::AltC:
      Clear(e);
      return Next::PlaceCursor;
    case ScanCode::AltR:
      DrawPassedText(e);
      return Next::ReadKey;
    case ScanCode::AltH:
      ShowHelpBox(e.pc, e.target, e.editAttribute);
      // Sets both shape and position again once the help box is done.
      return Next::SetShape;
    default:
      return Next::ReadKey;
  }
}

// Exit keys and backspace are taken out first, so that Type sees neither and the numeric rule
// cannot refuse them.
Next OrdinaryKey(FieldEditor& e, uint8_t c, uint8_t& exitCode) {
  if (std::optional<uint8_t> code = ExitCodeOfKey(c)) {
    exitCode = *code;
    return Next::Leave;
  }
  if (c == kBackspaceKey) {
    if (e.cursorColumn > e.startColumn) {
      // Backspace is a step left followed by a delete there; at the start column it does nothing.
      --e.cursorColumn;
      DeleteAtCursor(e);
    }
    return Next::PlaceCursor;
  }
  // A refused key has changed neither cells nor cursor, so the loop can go straight to the next
  // key.
  return Type(e, c) ? Next::PlaceCursor : Next::ReadKey;
}

// Returns the trimmed length.
uint8_t Finish(FieldEditor& e, std::string& fieldText, uint8_t exitAttribute) {
  std::optional<int> last = LastNonBlank(e);
  // Each column overwrites one character of the string, whose length stays the field's width,
  // trailing blanks included.
  for (int column = e.startColumn; column <= e.endColumn; ++column)
    fieldText[column - e.startColumn] = static_cast<char>(GetByte(e.pc, e.target, Offset(e, column)));
  for (int column = e.startColumn; column <= e.endColumn; ++column)
    PutByte(e.pc, e.target, AttributeOffset(e, column), exitAttribute);
  HideCursor(e.pc);
  // A column difference plus one: a field starting at 10 with its last non-blank at 12 gives 3.
  return last ? static_cast<uint8_t>(*last - e.startColumn + 1) : 0;
}

}  // namespace

FieldExit EditField(Pc& pc, std::string& fieldText, FieldRules rules, uint8_t exitAttribute,
                    uint8_t editAttribute) {
  // Alt-R draws the text as it was passed in; fieldText itself changes only at the end.
  const std::string passedIn = fieldText;
  FieldEditor e{pc, VideoTargetByVideoMode(pc), passedIn};
  e.numericOnly = rules.numericOnly;
  e.upperCase = rules.upperCase;
  e.editAttribute = editAttribute;
  // The cursor position on entry decides where the field lies, so the caller must place the cursor
  // first.
  BiosReadCursorPosition(pc, e.row, e.startColumn);
  // Five characters from column 10 end at 14; an empty text ends one column before the start,
  // which is what Empty tests.
  e.endColumn = e.startColumn + static_cast<int>(fieldText.size()) - 1;
  e.cursorColumn = e.startColumn;
  DrawPassedText(e);

  FieldExit end;
  // Makes the first pass show and place the cursor before any key is awaited.
  Next next = Next::SetShape;
  for (;;) {
    if (next == Next::SetShape) ShowCursor(pc, e.target.monochrome, e.insertMode);
    // Setting the shape is followed by placing the cursor too; only ReadKey skips both.
    if (next == Next::SetShape || next == Next::PlaceCursor) BiosSetCursorPosition(pc, e.row, e.cursorColumn);
    const PcKey key = WaitForKey(pc);
    next =
        key.IsExtended() ? ExtendedKey(e, key.scan, end.exitCode) : OrdinaryKey(e, key.ascii, end.exitCode);
    if (next == Next::Leave) break;
  }
  end.trimmedLength = Finish(e, fieldText, exitAttribute);
  return end;
}

}  // namespace picpress
