// The one error type of the engine: a number (the original engine's where one exists) and a short
// text naming the file, table, field or value involved.
#pragma once

#include <exception>
#include <string>

namespace tabrook {

struct EngineError : std::exception {
    EngineError(int number, std::string text) : number(number), text(std::move(text)) {}
    const char* what() const noexcept override { return text.c_str(); }

    int number;
    std::string text;
};

// Error numbers used across the engine.
namespace err {
constexpr int InvalidProcedureCall = 5;      // a function argument outside what it accepts
constexpr int Overflow = 6;                  // a number outside the target type's range
constexpr int DivisionByZero = 11;
constexpr int TypeMismatch = 13;             // a value that is not of the kind asked for
constexpr int InvalidUseOfNull = 94;         // Null where a function needs a value
constexpr int NoCurrentRecord = 3021;
constexpr int FileNotFound = 3024;
constexpr int BadPath = 3044;
constexpr int FileInUse = 3045;
constexpr int DamagedFile = 3049;
constexpr int CannotOpenForWriting = 3051;
constexpr int ItemNotFound = 3265;
constexpr int NotJet3Database = 3343;
constexpr int ConversionFailed = 3421;
constexpr int CriteriaTypeMismatch = 3464;   // a comparison of kinds that do not compare
constexpr int InvalidArgument = 3001;
}  // namespace err

}  // namespace tabrook
