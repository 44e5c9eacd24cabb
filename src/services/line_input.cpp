// The line input: a prompt, then one line typed with echo and a small editor.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/cost_table.h"
#include "services/keyboard.h"
#include "services/machine.h"
#include "services/scan_codes.h"
#include "services/program.h"
#include "services/text.h"
#include "services/tone.h"

namespace vingurkas {

namespace {

constexpr std::size_t kMaxLineLength = 255;

enum class Edit {
  None,
  Finish,
  UserBreak,
  Type,
  RightOrBlank,
  Backspace,
  Delete,
  Tab,
  Left,
  Home,
  End,
  WordLeft,
  WordRight,
  EraseToEnd,
  EraseLine,
  SwitchMode,
  Beep,
};

struct Binding {
  std::uint8_t key;
  Edit edit;
};

// Ordinary keys by their byte; every byte not listed is typed.
constexpr Binding kOrdinaryBindings[] = {
    {2, Edit::WordLeft},     // Ctrl+B
    {3, Edit::UserBreak},    // Ctrl+C
    {5, Edit::EraseToEnd},   // Ctrl+E
    {6, Edit::WordRight},    // Ctrl+F
    {7, Edit::Beep},         // Ctrl+G
    {8, Edit::Backspace},    // Backspace
    {9, Edit::Tab},          // Tab
    {10, Edit::None},        // Ctrl+Enter
    {11, Edit::Home},        // Ctrl+K
    {12, Edit::Beep},        // Ctrl+L
    {13, Edit::Finish},      // Enter
    {14, Edit::End},         // Ctrl+N
    {18, Edit::SwitchMode},  // Ctrl+R
    {20, Edit::None},        // Ctrl+T
    {21, Edit::EraseLine},   // Ctrl+U
    {27, Edit::EraseLine},   // Esc
    // Ctrl+\, Ctrl+], Ctrl+6 and Ctrl+- would move the text cursor if echoed.
    {28, Edit::None},
    {29, Edit::None},
    {30, Edit::None},
    {31, Edit::None},
};

// Extended keys by their scan code; every scan code not listed beeps.
constexpr Binding kExtendedBindings[] = {
    {scan::FunctionKey(1), Edit::None},
    {scan::FunctionKey(2), Edit::None},
    {scan::FunctionKey(3), Edit::None},
    {scan::FunctionKey(4), Edit::None},
    {scan::FunctionKey(5), Edit::None},
    {scan::FunctionKey(6), Edit::None},
    {scan::FunctionKey(7), Edit::None},
    {scan::FunctionKey(8), Edit::None},
    {scan::FunctionKey(9), Edit::None},
    {scan::FunctionKey(10), Edit::None},
    {scan::kF11, Edit::None},
    {scan::kF12, Edit::None},
    {scan::kHome, Edit::Home},
    {scan::kLeft, Edit::Left},
    {scan::kRight, Edit::RightOrBlank},
    {scan::kEnd, Edit::End},
    {scan::kInsert, Edit::SwitchMode},
    {scan::kDelete, Edit::Delete},
    {scan::kCtrlLeft, Edit::WordLeft},
    {scan::kCtrlRight, Edit::WordRight},
    {scan::kCtrlEnd, Edit::EraseToEnd},
};

template <std::size_t n>
Edit Find(const Binding (&bindings)[n], std::uint8_t key, Edit otherwise) {
  for (const Binding& binding : bindings) {
    if (binding.key == key) return binding.edit;
  }
  return otherwise;
}

// The buttons' keys do nothing here, as the function keys, so a stray press of a
// steering button neither types into a name nor beeps.
Edit EditFor(const Key& key) {
  if (key.IsExtended() && scan::IsButton(key.scan)) return Edit::None;
  return key.IsExtended() ? Find(kExtendedBindings, key.scan, Edit::Beep)
                          : Find(kOrdinaryBindings, key.code, Edit::Type);
}

bool IsWordCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// One line being edited. Position i of the line sits in the cell where the i-th glyph
// of the echo lands when printed from the line's start, wrapping like printed text.
// The screen rows the line has reached are remembered, so that a scroll caused by the
// echo moves the line with the rest of the text window.
class LineEditor {
 public:
  explicit LineEditor(Machine& machine)
      : machine_(machine), start_column_(machine.display.cursor.column), rows_{machine.display.cursor.row} {}

  // Edits until Enter; returns the line.
  std::string Run() {
    for (;;) {
      InvertCursorCell();
      const Key key = WaitForKey();
      InvertCursorCell();
      if (!Apply(EditFor(key), key.code)) break;
    }
    MoveToEndOfLine();
    EndLine(machine_);
    return line_;
  }

 private:
  Key WaitForKey() {
    std::optional<Key> key = PollKey(machine_);
    while (!key) key = PollKey(machine_);
    return *key;
  }

  // False once the input is finished.
  bool Apply(Edit edit, std::uint8_t byte) {
    switch (edit) {
      case Edit::None:
        break;
      case Edit::Finish:
        return false;
      case Edit::UserBreak:
        throw ProgramEnd{EndKind::UserBreak};
      case Edit::Type:
        TypeCharacter(static_cast<char>(byte));
        break;
      case Edit::RightOrBlank:
        if (position_ < line_.size()) {
          ++position_;
        } else {
          TypeCharacter(' ');
        }
        break;
      case Edit::Backspace:
        Backspace();
        break;
      case Edit::Delete:
        if (position_ < line_.size()) RemoveAt(position_);
        break;
      case Edit::Tab:
        Tab();
        break;
      case Edit::Left:
        if (position_ > 0) --position_;
        break;
      case Edit::Home:
        position_ = 0;
        break;
      case Edit::End:
        position_ = line_.size();
        break;
      case Edit::WordLeft:
        WordLeft();
        break;
      case Edit::WordRight:
        WordRight();
        break;
      case Edit::EraseToEnd:
        RemoveFrom(position_);
        break;
      case Edit::EraseLine:
        RemoveFrom(0);
        break;
      case Edit::SwitchMode:
        inserting_ = !inserting_;
        break;
      case Edit::Beep:
        SoundBeep(machine_);
        break;
    }
    return true;
  }

  // False when the line is full and the character is dropped.
  bool TypeCharacter(char c) {
    if (!inserting_ && position_ < line_.size()) {
      line_[position_] = c;
      PrintAt(position_, std::string_view(&c, 1));
    } else {
      if (line_.size() >= kMaxLineLength) {
        SoundBeep(machine_);
        return false;
      }
      line_.insert(position_, 1, c);
      PrintAt(position_, std::string_view(line_).substr(position_));
    }
    ++position_;
    return true;
  }

  void Tab() {
    const std::size_t blanks = 8 - position_ % 8;
    for (std::size_t i = 0; i < blanks; ++i) {
      if (!TypeCharacter(' ')) break;
    }
  }

  void Backspace() {
    if (position_ > 0) {
      --position_;
      RemoveAt(position_);
    } else if (!line_.empty()) {
      RemoveAt(0);
    }
  }

  // The rest of the line moves left; the cell of the old last character is blanked.
  void RemoveAt(std::size_t index) {
    line_.erase(index, 1);
    PrintAt(index, line_.substr(index) + ' ');
  }

  void RemoveFrom(std::size_t index) {
    const std::size_t removed = line_.size() - index;
    line_.erase(index);
    position_ = std::min(position_, line_.size());
    PrintAt(index, std::string(removed, ' '));
  }

  void WordLeft() {
    while (position_ > 0 && !IsWordCharacter(line_[position_ - 1])) --position_;
    while (position_ > 0 && IsWordCharacter(line_[position_ - 1])) --position_;
  }

  void WordRight() {
    while (position_ < line_.size() && IsWordCharacter(line_[position_])) ++position_;
    while (position_ < line_.size() && !IsWordCharacter(line_[position_])) ++position_;
  }

  int Columns() const { return machine_.display.grid.columns; }

  // The cell of position `index`; a row the line has not reached yet is entered with a
  // line end, as printing would.
  TextCursor CellOf(std::size_t index) {
    const auto columns = static_cast<std::size_t>(Columns());
    const std::size_t first_row_cells = columns + 1 - static_cast<std::size_t>(start_column_);
    if (index < first_row_cells) return {rows_[0], start_column_ + static_cast<int>(index)};
    const std::size_t beyond = index - first_row_cells;
    const std::size_t row_index = 1 + beyond / columns;
    ReachRow(row_index);
    return {rows_[row_index], static_cast<int>(beyond % columns) + 1};
  }

  void ReachRow(std::size_t row_index) {
    Display& display = machine_.display;
    while (rows_.size() <= row_index) {
      const int from_row = rows_.back();
      display.cursor = {from_row, Columns() + 1};
      EndLine(machine_);
      if (display.cursor.row != from_row + 1) FollowScroll();
      rows_.push_back(display.cursor.row);
    }
  }

  // The text window (rows 1 to R - 1) has moved up one row; the last row stays. A row
  // pushed out of the top is marked 0 and no longer drawn.
  void FollowScroll() {
    const int window_rows = machine_.display.grid.rows - 1;
    for (int& row : rows_) {
      if (row >= 1 && row <= window_rows) --row;
    }
  }

  // Prints `text` over the cells from position `index` on, one screen row at a time.
  void PrintAt(std::size_t index, std::string_view text) {
    while (!text.empty()) {
      const TextCursor cell = CellOf(index);
      const std::size_t fits = std::min(text.size(), static_cast<std::size_t>(Columns() - cell.column + 1));
      if (cell.row >= 1) {
        machine_.display.cursor = cell;
        PrintBytes(machine_, text.substr(0, fits));
      }
      index += fits;
      text.remove_prefix(fits);
    }
  }

  // The cursor mark: the cell at the input position inverted with the text color, the
  // whole cell when overwriting, its lower half when inserting. Inverting twice leaves
  // the cell as it was.
  void InvertCursorCell() {
    Display& display = machine_.display;
    const TextCursor cell = CellOf(position_);
    const int height = display.grid.cell_height;
    const int left = 8 * (cell.column - 1);
    const int top = height * (cell.row - 1) + (inserting_ ? height / 2 : 0);
    const int bottom = height * cell.row;
    const auto mask = static_cast<std::uint8_t>(display.text_color);
    for (int y = std::max(top, 0); y < bottom; ++y) {
      for (int x = left; x < left + 8; ++x) {
        if (!display.OnScreen(x, y)) continue;
        display.pixels[static_cast<std::size_t>(y) * display.width + x] ^= mask;
      }
    }
    display.changed = true;
    machine_.Charge(cost::kGlyph);
  }

  // Just after the last character, where printing the line would have left the cursor.
  void MoveToEndOfLine() {
    Display& display = machine_.display;
    if (line_.empty()) {
      display.cursor = {rows_[0], start_column_};
      return;
    }
    const TextCursor last = CellOf(line_.size() - 1);
    display.cursor = {last.row, last.column + 1};
  }

  Machine& machine_;
  std::string line_;
  std::size_t position_ = 0;
  bool inserting_ = false;
  int start_column_;
  std::vector<int> rows_;
};

}  // namespace

void ReadLineWithPrompt(Machine& machine, std::string_view prompt, std::string& destination) {
  PrintBytes(machine, prompt);
  LineEditor editor(machine);
  destination = editor.Run();
}

}  // namespace vingurkas
