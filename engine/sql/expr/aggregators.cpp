// The aggregators: counting, totals (exact for whole numbers and Currency), averages, extremes in
// sort order, first and last values, and variance by Welford's running method.
#include <cmath>
#include <cstdint>

#include "engine/sql/expr/aggregates.h"
#include "engine/sql/expr/expr_values.h"
#include "engine/sql/expr/operators.h"
#include "engine/value/engine_error.h"

namespace tabrook::sql {

namespace {

// Implements the aggregates as small state machines: makeAggregator picks the class and its flags,
// add takes one value at a time, and result reads the state without changing it. Sum and Avg share
// Total, which adds in the most exact form the values so far allow. The others keep a count, one
// chosen value, or a running mean with its sum of squares. Nulls are dropped in each add, save
// where Count(*), First and Last need them, and an untouched state gives Null, or 0 for the
// counts.
class CountAggregator final : public Aggregator {
  public:
    explicit CountAggregator(bool countNulls) : countNulls_(countNulls) {}
    void add(const Value& v) override {
        if (countNulls_ || !v.isNull()) ++count_;
    }
    Value result() const override { return Value::longInt(static_cast<int32_t>(count_)); }

  private:
    bool countNulls_;
    int64_t count_ = 0;
};

// A running total kept exactly while the values allow: whole numbers, then Currency, else Double.
class Total {
  public:
    // The mode says which field number() reads: whole_ for Whole, scaled_ for Currency, double_
    // for the rest.
    enum class Mode { None, Whole, Currency, Double, Date };

    // Expects no Null: Sum and Avg drop them first. The kind of the value picks the way of adding,
    // and the mode reached so far decides whether the total must change form.
    void add(const Value& v, const char* where) {
        switch (v.kind()) {
            case Value::Kind::Boolean:
            case Value::Kind::Byte:
            case Value::Kind::Integer:
            case Value::Kind::Long:
                // The trip through double loses nothing, as these kinds have at most 32 bits.
                addWhole(static_cast<int64_t>(numberOf(v, where)));
                break;
            case Value::Kind::Currency:
                // Currency is added in its scaled units of 1/10000, so 1.25 goes in as 12500 and
                // no binary fraction creeps in.
                addCurrency(v.asCurrency().scaled, where);
                break;
            case Value::Kind::Date:
                if (mode_ == Mode::None || mode_ == Mode::Whole) {
                    double_ = static_cast<double>(whole_);
                    mode_ = Mode::Date;
                }
                double_ += v.asDate().days;
                break;
            case Value::Kind::Binary:
            case Value::Kind::Guid:
                fail(err::TypeMismatch, std::string("type mismatch in ") + where + ": " +
                                            dataTypeName(typeOfKind(v.kind())) + " data");
            default:
                addDouble(numberOf(v, where));
                break;
        }
    }

    Mode mode() const { return mode_; }
    int64_t whole() const { return whole_; }
    int64_t scaled() const { return scaled_; }
    double number() const {
        switch (mode_) {
            case Mode::Whole:
                return static_cast<double>(whole_);
            case Mode::Currency:
                return static_cast<double>(scaled_) / 10000.0;
            default:
                return double_;
        }
    }

  private:
    void addWhole(int64_t x) {
        if (mode_ == Mode::None) mode_ = Mode::Whole;
        if (mode_ == Mode::Whole) {
            if (!__builtin_add_overflow(whole_, x, &whole_)) return;
            toDouble();
        }
        // A whole number joining a Currency total is scaled first: 3 becomes 30000. There is no
        // fall back to Double here, so leaving the 64-bit range raises an overflow.
        if (mode_ == Mode::Currency) {
            int64_t s = 0;
            if (__builtin_mul_overflow(x, int64_t{10000}, &s) ||
                __builtin_add_overflow(scaled_, s, &scaled_))
                fail(err::Overflow, "overflow in Sum of Currency values");
            return;
        }
        double_ += static_cast<double>(x);
    }
    void addCurrency(int64_t s, const char* where) {
        if (mode_ == Mode::None || mode_ == Mode::Whole) {
            // Moves the whole total so far into scaled units; with no value yet whole_ is 0 and so
            // is the result. After 3, adding 1.25 gives 30000 + 12500 = 42500, that is 4.25.
            if (__builtin_mul_overflow(whole_, int64_t{10000}, &scaled_))
                fail(err::Overflow, std::string("overflow in ") + where);
            mode_ = Mode::Currency;
        }
        if (mode_ == Mode::Currency) {
            if (__builtin_add_overflow(scaled_, s, &scaled_))
                fail(err::Overflow, std::string("overflow in ") + where + " of Currency values");
            return;
        }
        // Double and Date totals have already left the scaled form, so the amount is added as a
        // plain number.
        double_ += static_cast<double>(s) / 10000.0;
    }
    void addDouble(double x) {
        // A Date total stays a Date when plain numbers join it. A Double total has no way back to
        // an exact mode, even if only whole numbers follow.
        if (mode_ != Mode::Double && mode_ != Mode::Date) toDouble();
        double_ += x;
    }
    void toDouble() {
        // Must come before the mode changes, because number() uses the old mode to find the total.
        double_ = number();
        mode_ = Mode::Double;
    }

    Mode mode_ = Mode::None;
    int64_t whole_ = 0;
    int64_t scaled_ = 0;
    double double_ = 0;
};

// Turns an infinity or NaN into an overflow error instead of letting it out as a value.
Value finiteDouble(double d, const char* where) {
    if (!std::isfinite(d)) fail(err::Overflow, std::string("overflow in ") + where);
    return Value::dbl(d);
}

// Skipped Nulls leave the total in mode None, which is how a group of nothing but Nulls comes to
// give Null.
class SumAggregator final : public Aggregator {
  public:
    void add(const Value& v) override {
        if (v.isNull()) return;
        total_.add(v, "Sum");
    }
    Value result() const override {
        switch (total_.mode()) {
            case Total::Mode::None:
                return Value();
            case Total::Mode::Whole:
                // The Long range is checked only on the final total, so a sum may pass it on the
                // way: 2147483647 + 1 - 1 still ends as a Long.
                if (total_.whole() >= INT32_MIN && total_.whole() <= INT32_MAX)
                    return Value::longInt(static_cast<int32_t>(total_.whole()));
                return Value::dbl(static_cast<double>(total_.whole()));
            case Total::Mode::Currency:
                return Value::currency(Currency{total_.scaled()});
            case Total::Mode::Date:
                return Value::date(checkedDate(total_.number(), "Sum"));
            default:
                return finiteDouble(total_.number(), "Sum");
        }
    }

  private:
    Total total_;
};

// Only values that are not Null are counted, so Nulls change neither the total nor the divisor.
class AvgAggregator final : public Aggregator {
  public:
    void add(const Value& v) override {
        if (v.isNull()) return;
        total_.add(v, "Avg");
        ++count_;
    }
    Value result() const override {
        // Also guards the divisions below against a count of 0.
        if (count_ == 0) return Value();
        switch (total_.mode()) {
            case Total::Mode::Currency: {
                // Exact: the scaled total over the count, rounded half to even.
                int64_t q = total_.scaled() / count_, rem = total_.scaled() % count_;
                // Doubling the remainder compares it with half the count in whole numbers. A
                // scaled total of 25 over 10 gives q 2 and twice 10, a tie, and the even 2 stays;
                // 35 over 10 gives 3, which is odd and becomes 4.
                const int64_t twice = 2 * (rem < 0 ? -rem : rem);
                if (twice > count_ || (twice == count_ && (q & 1)))
                    q += total_.scaled() < 0 ? -1 : 1;
                return Value::currency(Currency{q});
            }
            case Total::Mode::Date:
                return Value::date(
                    checkedDate(total_.number() / static_cast<double>(count_), "Avg"));
            case Total::Mode::Whole:
                return Value::dbl(static_cast<double>(total_.whole()) /
                                  static_cast<double>(count_));
            default:
                return finiteDouble(total_.number() / static_cast<double>(count_), "Avg");
        }
    }

  private:
    Total total_;
    int64_t count_ = 0;
};

// A Null best_ means no value yet; that works because add never stores a Null.
class ExtremeAggregator final : public Aggregator {
  public:
    explicit ExtremeAggregator(bool wantMax) : wantMax_(wantMax) {}
    void add(const Value& v) override {
        if (v.isNull()) return;
        if (best_.isNull()) {
            best_ = v;
            return;
        }
        const int c = compareForSort(v, best_);
        // The test is strict, so among values that sort alike the first one added is kept.
        if (wantMax_ ? c > 0 : c < 0) best_ = v;
    }
    Value result() const override { return best_; }

  private:
    bool wantMax_;
    Value best_;
};

// The result depends on the order in which rows are added.
class EndAggregator final : public Aggregator {
  public:
    explicit EndAggregator(bool wantLast) : wantLast_(wantLast) {}
    void add(const Value& v) override {
        // seen_ is needed because the first value may itself be Null: First over Null, 5 must stay
        // Null, which value_ alone could not tell from an empty group.
        if (wantLast_ || !seen_) value_ = v;
        seen_ = true;
    }
    Value result() const override { return value_; }

  private:
    bool wantLast_;
    bool seen_ = false;
    Value value_;
};

class VarianceAggregator final : public Aggregator {
  public:
    // The name is kept as a pointer, so it must outlive the aggregator; makeAggregator passes
    // string literals.
    VarianceAggregator(bool population, bool root, const char* name)
        : population_(population), root_(root), name_(name) {}
    void add(const Value& v) override {
        if (v.isNull()) return;
        if (v.kind() == Value::Kind::Binary || v.kind() == Value::Kind::Guid)
            fail(err::TypeMismatch, std::string("type mismatch in ") + name_ + ": " +
                                        dataTypeName(typeOfKind(v.kind())) + " data");
        const double x = numberOf(v, name_);
        ++count_;
        // delta must use the mean before x and the line that adds to squares_ the mean after it.
        // For 2 then 4: the mean goes from 2 to 3, delta is 2, and squares_ grows by 2 * 1 = 2,
        // giving a variance of 2 for a sample and 1 for a population.
        const double delta = x - mean_;
        mean_ += delta / static_cast<double>(count_);
        squares_ += delta * (x - mean_);
    }
    Value result() const override {
        // A sample divides by one less than the count, which would be 0 for a single value.
        const int64_t needed = population_ ? 1 : 2;
        if (count_ < needed) return Value();
        // Held at 0 or above, so that sqrt is not handed a negative number left by rounding.
        const double variance =
            std::max(0.0, squares_ / static_cast<double>(population_ ? count_ : count_ - 1));
        return finiteDouble(root_ ? std::sqrt(variance) : variance, name_);
    }

  private:
    bool population_, root_;
    const char* name_;
    int64_t count_ = 0;
    double mean_ = 0, squares_ = 0;
};

}  // namespace

// Each call makes a fresh aggregator owned by the caller, since its state belongs to a single
// group and column.
std::unique_ptr<Aggregator> makeAggregator(AggregateKind kind) {
    switch (kind) {
        case AggregateKind::Count:
            return std::make_unique<CountAggregator>(false);
        case AggregateKind::CountStar:
            return std::make_unique<CountAggregator>(true);
        case AggregateKind::Sum:
            return std::make_unique<SumAggregator>();
        case AggregateKind::Avg:
            return std::make_unique<AvgAggregator>();
        case AggregateKind::Min:
            return std::make_unique<ExtremeAggregator>(false);
        case AggregateKind::Max:
            return std::make_unique<ExtremeAggregator>(true);
        case AggregateKind::First:
            return std::make_unique<EndAggregator>(false);
        case AggregateKind::Last:
            return std::make_unique<EndAggregator>(true);
        case AggregateKind::StDev:
            return std::make_unique<VarianceAggregator>(false, true, "StDev");
        case AggregateKind::StDevP:
            return std::make_unique<VarianceAggregator>(true, true, "StDevP");
        case AggregateKind::Var:
            return std::make_unique<VarianceAggregator>(false, false, "Var");
        case AggregateKind::VarP:
            return std::make_unique<VarianceAggregator>(true, false, "VarP");
    }
    // Reached only by a number that is no AggregateKind.
    return nullptr;
}

}  // namespace tabrook::sql
