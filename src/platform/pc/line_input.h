#pragma once
// Line input with a prompt, as the BASIC runtime's INPUT statement does it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/pc.h"

namespace picpress {

constexpr size_t kMaxLineInput = 255;

// Writes the prompt, takes the typed line (Backspace erases, further printable keys past
// 255 beep, other control keys are ignored, extended keys beep) and ends the screen line.
std::string ReadLine(Pc& pc, std::string_view prompt);

enum class AnswerStatus { Ok, Redo, Overflow };

struct NumericAnswer {
  AnswerStatus status = AnswerStatus::Ok;
  int16_t value = 0;
};
// Reads a numeric answer: blanks before and inside ignored, a fraction rounded half to even,
// empty gives 0; letters, text left over or a comma ask again; beyond 16 bits overflows.
NumericAnswer ParseNumericAnswer(std::string_view typed);

struct TextAnswer {
  AnswerStatus status = AnswerStatus::Ok;
  std::string value;
};
// Reads a text answer: trimmed; a leading double quote runs to the next one and keeps its
// blanks and commas; a comma outside quotes asks again.
TextAnswer ParseTextAnswer(std::string_view typed);

// The whole question: prompt, answer, "Redo from start" (after "Overflow") until it reads.
int16_t InputNumber(Pc& pc, std::string_view prompt);
std::string InputText(Pc& pc, std::string_view prompt);

}  // namespace picpress
