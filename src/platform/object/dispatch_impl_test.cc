/*
 * Drives a test widget through IDispatch and compares the outcome with direct vtable calls or with
 * fixed expected values. A Call collects owned arguments, turns them into a DISPPARAMS in the
 * platform's order and passes it to the widget's Invoke; the fixture supplies the widget, and IdOf
 * looks up a DISPID by name. The tests go from name lookup through methods, out arguments,
 * properties, coercion, and optional and named arguments to the error codes. The last one leaves
 * Invoke aside and calls an interface without dispatch through its table. Many outputs are seeded
 * with a value that a correct call must replace or must leave alone.
 */
#include "platform/object/dispatch_impl.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/object/dispatch_impl_test_widget.h"
#include "platform/text/utf.h"

namespace ctxmgr::dispatch_test {
namespace {

using object::UniqueBstr;
using object::UniqueVariant;

UniqueVariant Text(std::u16string_view text) { return UniqueVariant::FromText(text); }
UniqueVariant Number(LONG value) { return UniqueVariant::FromI4(value); }

// The variant only points at the target and does not own it. The target must outlive the call, and
// whoever created it still frees what it holds, as the BSTR reference test does with
// SysFreeString.
UniqueVariant ByRef(VARTYPE type, void* target) {
  UniqueVariant v;
  v.get()->vt = static_cast<VARTYPE>(VT_BYREF | type);
  v.get()->byref = target;
  return v;
}

// A null BSTR reads as empty text, because SysStringLen gives 0 for null; a test that must tell
// null from empty cannot rely on this. The length comes from the BSTR itself, so embedded nulls
// are kept.
std::u16string View(BSTR text) {
  return std::u16string(text == nullptr ? u"" : text, SysStringLen(text));
}

// One call's arguments, in call order; Invoke lays them out as the platform does (named ones
// first, then the positional ones last to first).
class Call {
 public:
  // Returns an lvalue reference even on a temporary, so a finished chain has to be wrapped in
  // std::move before it can be moved into a by-value Call parameter.
  Call& Arg(UniqueVariant v) {
    positional_.push_back(std::move(v));
    return *this;
  }
  // The id and the value go to the same index of two vectors. Invoke puts the named values at the
  // front of rgvarg, so named_ids_[i] belongs to rgvarg[i], which is the pairing DISPPARAMS
  // requires.
  Call& Named(DISPID id, UniqueVariant v) {
    named_ids_.push_back(id);
    named_.push_back(std::move(v));
    return *this;
  }
  HRESULT Invoke(IDispatch* target, DISPID member, WORD flags, VARIANT* result = nullptr,
                 UINT* argument_error = nullptr) {
    // Rebuilt from the owned arguments on each call, so invoking the same Call again does not
    // append a second set.
    rgvarg_.clear();
    // These are bitwise copies of the VARIANTs. Ownership stays with named_ and positional_, so
    // the copies must never be cleared, or their strings and objects would be released twice.
    for (UniqueVariant& v : named_) rgvarg_.push_back(*v.get());
    // Last to first: Arg(a), Arg(b), Arg(c) with one named n gives rgvarg n, c, b, a. The error
    // positions expected further down count in this order, so the first of three positional
    // arguments is number 2.
    for (auto it = positional_.rbegin(); it != positional_.rend(); ++it)
      rgvarg_.push_back(*it->get());
    // The first count covers named and positional arguments together, the second the named ones
    // alone. Empty lists are passed as null pointers.
    DISPPARAMS params{rgvarg_.empty() ? nullptr : rgvarg_.data(),
                      named_ids_.empty() ? nullptr : named_ids_.data(),
                      static_cast<UINT>(rgvarg_.size()), static_cast<UINT>(named_ids_.size())};
    return target->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr,
                          argument_error);
  }

 private:
  std::vector<UniqueVariant> positional_;
  std::vector<UniqueVariant> named_;
  std::vector<DISPID> named_ids_;
  // Borrowed copies handed to the callee as rgvarg; they are valid only while the two owning
  // vectors are unchanged.
  std::vector<VARIANT> rgvarg_;
};

// The framework builds a new fixture for each test, so property values put by one test are not
// seen by another.
class DispatchImplTest : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so the tests may use widget_ without
  // checking it for null.
  void SetUp() override { ASSERT_EQ(CTestWidget::Create(widget_.ReleaseAndGetAddressOf()), S_OK); }

  DISPID IdOf(const char16_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 12345;
    EXPECT_EQ(widget_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << "name";
    return id;
  }

  ComPtr<ITestWidget> widget_;
};

// The near misses show that the whole name must match: neither a prefix nor a trailing space is
// accepted. GetSecret is a member of ITestHidden, which the widget's IDispatch does not serve.
TEST_F(DispatchImplTest, NamesMapToDispidsIgnoringCase) {
  struct Case {
    const char16_t* name;
    HRESULT hr;
    DISPID id;
  } cases[] = {
      {u"Join", S_OK, 3},
      {u"jOIN", S_OK, 3},
      {u"NAME", S_OK, 1},
      {u"item", S_OK, 0},
      {u"Reset", S_OK, 9},
      {u"Joi", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {u"Join ", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {u"GetSecret", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
  };
  for (const Case& c : cases) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
    // Seeded with a value that no row expects, so a failed lookup passes only if it really writes
    // DISPID_UNKNOWN.
    DISPID id = 12345;
    const std::string name = text::Utf16ToUtf8(c.name);
    EXPECT_EQ(widget_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), c.hr) << name;
    EXPECT_EQ(id, c.id) << name;
  }
}

TEST_F(DispatchImplTest, ParameterNamesMapToPositions) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"divide"), const_cast<LPOLESTR>(u"LDIVISOR"),
                      const_cast<LPOLESTR>(u"lDividend"), const_cast<LPOLESTR>(u"plQuotient"),
                      const_cast<LPOLESTR>(u"nothing")};
  DISPID ids[5] = {};
  // The retval is not an argument, so it has no position; one unknown name fails the whole call
  // but the known ones are still filled in.
  EXPECT_EQ(widget_->GetIDsOfNames(IID_NULL, names, 5, 0, ids), DISP_E_UNKNOWNNAME);
  // Results stand in the order the names were asked for, not in parameter order: the divisor,
  // asked for first, gives position 1 and the dividend after it gives 0.
  EXPECT_EQ(ids[0], 4);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0);
  EXPECT_EQ(ids[3], DISPID_UNKNOWN);
  EXPECT_EQ(ids[4], DISPID_UNKNOWN);

  EXPECT_EQ(widget_->GetIDsOfNames(ITestWidget::kIid, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
  EXPECT_EQ(widget_->GetIDsOfNames(IID_NULL, nullptr, 1, 0, ids), E_INVALIDARG);
}

TEST_F(DispatchImplTest, JoinGivesTheSameThroughVtableDispidAndName) {
  struct Case {
    std::u16string first, second;
  } cases[] = {{u"Mfg", u"Class"}, {u"", u""}, {u"a\u00e9", u"b"}};
  for (const Case& c : cases) {
    UniqueBstr direct;
    UniqueBstr first = UniqueBstr::From(c.first), second = UniqueBstr::From(c.second);
    ASSERT_EQ(widget_->Join(first.get(), second.get(), direct.put()), S_OK);

    // The constant and the looked-up id must lead to the same member, so each pair of texts is
    // joined once directly and twice through Invoke.
    for (DISPID id : {ITestWidget::kDispidJoin, IdOf(u"join")}) {
      UniqueVariant result;
      EXPECT_EQ(Call()
                    .Arg(Text(c.first))
                    .Arg(Text(c.second))
                    .Invoke(widget_.Get(), id, DISPATCH_METHOD, result.put()),
                S_OK);
      ASSERT_EQ(result.type(), VT_BSTR);
      EXPECT_EQ(View(result.get()->bstrVal), View(direct.get()));
    }
  }
  UniqueVariant result;
  EXPECT_EQ(Call()
                .Arg(Text(u"x"))
                .Arg(Text(u"y"))
                .Invoke(widget_.Get(), 3, DISPATCH_METHOD, result.put()),
            S_OK);
  // The loop only shows that the routes agree with each other; this fixed text also pins what Join
  // produces.
  EXPECT_EQ(View(result.get()->bstrVal), u"#x#y");
  // No result wanted: the retval is freed (the sanitizer build sees a leak otherwise).
  EXPECT_EQ(Call().Arg(Text(u"x")).Arg(Text(u"y")).Invoke(widget_.Get(), 3, DISPATCH_METHOD), S_OK);
}

// The last two rows have no quotient that fits: 5 / 0 is undefined, and -2147483648 / -1 would be
// 2147483648, one more than a LONG can hold. The expected HRESULT is whatever the direct call
// returns, so no code is fixed here.
TEST_F(DispatchImplTest, OutArgumentsAndFailuresMatchTheVtableCall) {
  struct Case {
    LONG dividend, divisor;
  } cases[] = {{7, 2}, {-7, 2}, {5, 0}, {std::numeric_limits<LONG>::min(), -1}};
  for (const Case& c : cases) {
    // The dispatched call's out variable starts from the same -99. If a failing method leaves its
    // out argument unwritten, both sides keep -99 and still compare equal.
    LONG remainder = -99, quotient = -99;
    const HRESULT direct = widget_->Divide(c.dividend, c.divisor, &remainder, &quotient);

    // Out argument as a reference to a LONG.
    LONG out = -99;
    UniqueVariant result;
    EXPECT_EQ(Call()
                  .Arg(Number(c.dividend))
                  .Arg(Number(c.divisor))
                  .Arg(ByRef(VT_I4, &out))
                  .Invoke(widget_.Get(), ITestWidget::kDispidDivide, DISPATCH_METHOD, result.put()),
              direct);
    EXPECT_EQ(out, remainder);
    if (SUCCEEDED(direct)) {
      ASSERT_EQ(result.type(), VT_I4);
      EXPECT_EQ(result.get()->lVal, quotient);
    } else {
      EXPECT_EQ(result.type(), VT_EMPTY);
    }

    // Out argument as a reference to a VARIANT: it receives a typed value only on success.
    UniqueVariant holder = Text(u"old");
    // Drops the first call's quotient, so that the second call starts with an empty result.
    result = UniqueVariant();
    EXPECT_EQ(Call()
                  .Arg(Number(c.dividend))
                  .Arg(Number(c.divisor))
                  .Arg(ByRef(VT_VARIANT, holder.get()))
                  .Invoke(widget_.Get(), ITestWidget::kDispidDivide, DISPATCH_METHOD, result.put()),
              direct);
    if (SUCCEEDED(direct)) {
      ASSERT_EQ(holder.type(), VT_I4);
      EXPECT_EQ(holder.get()->lVal, remainder);
    } else {
      ASSERT_EQ(holder.type(), VT_BSTR);
      EXPECT_EQ(View(holder.get()->bstrVal), u"old");
    }
  }
}

TEST_F(DispatchImplTest, PropertiesGetAndPut) {
  const DISPID put_id = DISPID_PROPERTYPUT;
  UniqueVariant result;
  // The new value is the only argument and travels as the named DISPID_PROPERTYPUT; a positional
  // value would be refused, as the wrong-call test shows.
  EXPECT_EQ(Call().Named(put_id, Text(u"widget")).Invoke(widget_.Get(), 1, DISPATCH_PROPERTYPUT),
            S_OK);
  EXPECT_EQ(Call().Invoke(widget_.Get(), 1, DISPATCH_PROPERTYGET, result.put()), S_OK);
  EXPECT_EQ(View(result.get()->bstrVal), u"widget");
  // Reading through the vtable as well shows that the put changed the object and that Invoke's put
  // and get do not merely agree with each other.
  UniqueBstr direct;
  EXPECT_EQ(widget_->get_Name(direct.put()), S_OK);
  EXPECT_EQ(View(direct.get()), u"widget");

  // A method call that asks for a value also reaches a property get, as the platform allows.
  EXPECT_EQ(Call().Invoke(widget_.Get(), 1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, result.put()),
            S_OK);
  EXPECT_EQ(View(result.get()->bstrVal), u"widget");

  // Indexed get by DISPID_VALUE, failures passed through unchanged.
  EXPECT_EQ(
      Call().Arg(Number(3)).Invoke(widget_.Get(), DISPID_VALUE, DISPATCH_PROPERTYGET, result.put()),
      S_OK);
  ASSERT_EQ(result.type(), VT_BSTR);
  EXPECT_EQ(View(result.get()->bstrVal), u"item3");
  EXPECT_EQ(
      Call().Arg(Number(0)).Invoke(widget_.Get(), DISPID_VALUE, DISPATCH_PROPERTYGET, result.put()),
      E_INVALIDARG);
  // The variant held item3 from the call before, so this also checks that no earlier value
  // survives a failed get.
  EXPECT_EQ(result.type(), VT_EMPTY);

  // Enum property: carried as I4, refused values come back as the method's own failure.
  EXPECT_EQ(
      Call().Named(put_id, Number(TestColorBlue)).Invoke(widget_.Get(), 7, DISPATCH_PROPERTYPUT),
      S_OK);
  EXPECT_EQ(Call().Invoke(widget_.Get(), 7, DISPATCH_PROPERTYGET, result.put()), S_OK);
  EXPECT_EQ(result.get()->lVal, TestColorBlue);
  EXPECT_EQ(Call().Named(put_id, Number(9)).Invoke(widget_.Get(), 7, DISPATCH_PROPERTYPUT),
            E_INVALIDARG);
  // The same refused value through the vtable gives the same code, so the failure above is the
  // setter's own.
  EXPECT_EQ(widget_->put_Color(static_cast<TestColorEnum>(9)), E_INVALIDARG);
}

TEST_F(DispatchImplTest, ObjectPropertyKeepsReferencesRight) {
  ComPtr<ITestWidget> partner;
  ASSERT_EQ(CTestWidget::Create(partner.GetAddressOf()), S_OK);
  UniqueVariant value = UniqueVariant::FromDispatch(partner.Get());
  // Put-by-reference is accepted for an object property.
  EXPECT_EQ(Call()
                .Named(DISPID_PROPERTYPUT, std::move(value))
                .Invoke(widget_.Get(), 8, DISPATCH_PROPERTYPUTREF),
            S_OK);
  UniqueVariant result;
  EXPECT_EQ(Call().Invoke(widget_.Get(), 8, DISPATCH_PROPERTYGET, result.put()), S_OK);
  ASSERT_EQ(result.type(), VT_DISPATCH);
  EXPECT_EQ(result.get()->pdispVal, static_cast<IDispatch*>(partner.Get()));
  // The result VARIANT owns a reference of its own to the partner. It has to be dropped before the
  // counts below are taken, or each would be one too high.
  result = UniqueVariant();
  // The widget holds one reference, `partner` the other.
  EXPECT_EQ(partner->AddRef(), 3u);
  // AddRef and Release return the new count, so this pair measures without changing anything: 3
  // then 2 means that two references were held.
  EXPECT_EQ(partner->Release(), 2u);
  EXPECT_EQ(widget_->Reset(), S_OK);
  EXPECT_EQ(widget_->put_Partner(nullptr), S_OK);
  // With the widget's reference gone only the one in partner is left, so AddRef gives 2. The
  // Release that follows restores the count before the ComPtr drops its own.
  EXPECT_EQ(partner->AddRef(), 2u);
  partner->Release();
}

TEST_F(DispatchImplTest, ArgumentsAreCoercedAsThePlatformCoerces) {
  struct Case {
    const char* what;
    DISPID id;
    UniqueVariant value;
    DISPID get_id;
    VARTYPE want_type;
    LONG want_number;
    std::u16string want_text;
  };
  // Member 2 is a number property and member 1 a text property; each row puts a value of another
  // type and reads back what was stored. True becomes -1 because VARIANT_TRUE is -1, not 1. Only
  // the want field that fits want_type is compared.
  Case cases[] = {
      {"text to number", 2, Text(u" 42 "), 2, VT_I4, 42, u""},
      {"boolean to number", 2, UniqueVariant::FromBool(true), 2, VT_I4, -1, u""},
      {"number to text", 1, Number(-17), 1, VT_BSTR, 0, u"-17"},
      {"boolean to text", 1, UniqueVariant::FromBool(false), 1, VT_BSTR, 0, u"False"},
      {"empty to text", 1, UniqueVariant(), 1, VT_BSTR, 0, u""},
  };
  // Not const, because the value is moved out of the row into the call; a row can be used only
  // once.
  for (Case& c : cases) {
    EXPECT_EQ(Call()
                  .Named(DISPID_PROPERTYPUT, std::move(c.value))
                  .Invoke(widget_.Get(), c.id, DISPATCH_PROPERTYPUT),
              S_OK)
        << c.what;
    UniqueVariant result;
    EXPECT_EQ(Call().Invoke(widget_.Get(), c.get_id, DISPATCH_PROPERTYGET, result.put()), S_OK)
        << c.what;
    ASSERT_EQ(result.type(), c.want_type) << c.what;
    if (c.want_type == VT_I4) {
      EXPECT_EQ(result.get()->lVal, c.want_number) << c.what;
    } else {
      EXPECT_EQ(View(result.get()->bstrVal), c.want_text) << c.what;
    }
  }

  // A number reaches a VARIANT_BOOL parameter as VARIANT_TRUE when non-zero.
  UniqueVariant was;
  // Member 6 answers with the value it held before the call. This call therefore gives
  // VARIANT_FALSE although 5 is passed, and the next one shows that 5 was stored as VARIANT_TRUE.
  // Of the text argument in that second call only the acceptance is checked.
  EXPECT_EQ(Call().Arg(Number(5)).Invoke(widget_.Get(), 6, DISPATCH_METHOD, was.put()), S_OK);
  EXPECT_EQ(was.get()->boolVal, VARIANT_FALSE);
  EXPECT_EQ(Call().Arg(Text(u"#FALSE#")).Invoke(widget_.Get(), 6, DISPATCH_METHOD, was.put()),
            S_OK);
  EXPECT_EQ(was.get()->boolVal, VARIANT_TRUE);

  // A text argument by reference is read through the reference.
  BSTR referenced = SysAllocString(u"ref");
  UniqueVariant result;
  EXPECT_EQ(Call()
                .Arg(ByRef(VT_BSTR, &referenced))
                .Arg(Text(u"b"))
                .Invoke(widget_.Get(), 3, DISPATCH_METHOD, result.put()),
            S_OK);
  EXPECT_EQ(View(result.get()->bstrVal), u"#ref#b");
  // The call only borrowed the string through the reference, so it is still the test's to free.
  SysFreeString(referenced);
}

TEST_F(DispatchImplTest, OptionalArgumentsMayBeLeftOffOrMarkedMissing) {
  struct Case {
    const char* what;
    // Functions that make the arguments rather than the arguments themselves: elements of an
    // initializer list can only be copied, never moved, while captureless lambdas convert to plain
    // pointers and build a new value for each use.
    std::vector<UniqueVariant (*)()> args;
    std::u16string want;
  };
  // The expected text shows the three parameters as the method saw them, split by bars. The second
  // is a VARIANT and arrives unconverted, so a number shows as vt3, the value of VT_I4. The third
  // is text whose absence counts: absent when not passed, square brackets around it when passed,
  // even if empty.
  const Case cases[] = {
      {"both left off", {[] { return Text(u"t"); }}, u"t|missing|absent"},
      {"extra given", {[] { return Text(u"t"); }, [] { return Text(u"x"); }}, u"t|x|absent"},
      {"suffix empty, not absent",
       {[] { return Text(u"t"); }, [] { return UniqueVariant::Missing(); },
        [] { return Text(u""); }},
       u"t|missing|[]"},
      {"both marked missing",
       {[] { return Text(u"t"); }, [] { return UniqueVariant::Missing(); },
        [] { return UniqueVariant::Missing(); }},
       u"t|missing|absent"},
      {"extra of another type",
       {[] { return Text(u"t"); }, [] { return Number(4); }},
       u"t|vt3|absent"},
  };
  for (const Case& c : cases) {
    Call call;
    for (auto make : c.args) call.Arg(make());
    UniqueVariant result;
    EXPECT_EQ(call.Invoke(widget_.Get(), 5, DISPATCH_METHOD, result.put()), S_OK) << c.what;
    ASSERT_EQ(result.type(), VT_BSTR) << c.what;
    EXPECT_EQ(View(result.get()->bstrVal), c.want) << c.what;
  }
}

TEST_F(DispatchImplTest, NamedArgumentsReachTheirParameters) {
  LONG remainder = 0;
  UniqueVariant result;
  // Divide(lDividend: 17, lDivisor: 5, plRemainder: &remainder), all named, in another order.
  EXPECT_EQ(Call()
                .Named(2, ByRef(VT_I4, &remainder))
                .Named(1, Number(5))
                .Named(0, Number(17))
                .Invoke(widget_.Get(), 4, DISPATCH_METHOD, result.put()),
            S_OK);
  // 17 = 3 * 5 + 2. A mix-up of the two inputs would give 5 / 17, quotient 0 and remainder 5, so
  // these values prove that the ids were followed and not the order.
  EXPECT_EQ(result.get()->lVal, 3);
  EXPECT_EQ(remainder, 2);
  // Positional first, the rest named.
  EXPECT_EQ(Call()
                .Arg(Text(u"t"))
                .Named(2, Text(u"s"))
                .Invoke(widget_.Get(), 5, DISPATCH_METHOD, result.put()),
            S_OK);
  // Id 2 skips the second parameter, which must then count as missing although a later one was
  // given.
  EXPECT_EQ(View(result.get()->bstrVal), u"t|missing|[s]");
}

constexpr UINT kNone = 999;  // *argumentError left alone

TEST_F(DispatchImplTest, WrongCallsGetThePlatformCodes) {
  LONG out = 0;
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    Call call;
    HRESULT hr;
    // Counted in the reversed rgvarg: with three positional arguments the first is 2, the second 1
    // and the third 0.
    UINT arg_error;  // rgvarg position, or kNone
  };
  std::vector<Case> cases;
  // Rows are added one at a time so that each Call can be moved into the vector; a braced list of
  // rows would have to copy them.
  auto add = [&](const char* what, DISPID id, WORD flags, Call call, HRESULT hr,
                 UINT arg_error = kNone) {
    cases.push_back({what, id, flags, std::move(call), hr, arg_error});
  };
  add("unknown dispid", 77, DISPATCH_METHOD, Call(), DISP_E_MEMBERNOTFOUND);
  add("method called as a property get", 3, DISPATCH_PROPERTYGET,
      std::move(Call().Arg(Text(u"a")).Arg(Text(u"b"))), DISP_E_MEMBERNOTFOUND);
  add("put of a method", 9, DISPATCH_PROPERTYPUT,
      std::move(Call().Named(DISPID_PROPERTYPUT, Number(1))), DISP_E_MEMBERNOTFOUND);
  add("too few arguments", 3, DISPATCH_METHOD, std::move(Call().Arg(Text(u"a"))),
      DISP_E_BADPARAMCOUNT);
  add("too many arguments", 3, DISPATCH_METHOD,
      std::move(Call().Arg(Text(u"a")).Arg(Text(u"b")).Arg(Text(u"c"))), DISP_E_BADPARAMCOUNT);
  add("arguments to a method without parameters", 9, DISPATCH_METHOD,
      std::move(Call().Arg(Number(1))), DISP_E_BADPARAMCOUNT);
  // The first of two arguments, hence position 1. The count is right here, so the failure comes
  // from the marker and not from DISP_E_BADPARAMCOUNT.
  add("required argument marked missing", 3, DISPATCH_METHOD,
      std::move(Call().Arg(UniqueVariant::Missing()).Arg(Text(u"b"))), DISP_E_PARAMNOTOPTIONAL, 1);
  add("text that is no number", 4, DISPATCH_METHOD,
      std::move(Call().Arg(Number(1)).Arg(Text(u"abc")).Arg(ByRef(VT_I4, &out))),
      DISP_E_TYPEMISMATCH, 1);
  // 99999999999 is a well-formed number but above the LONG maximum of 2147483647, which gives
  // overflow and not a type mismatch. It is the first of three arguments, hence position 2.
  add("number out of range", 4, DISPATCH_METHOD,
      std::move(Call().Arg(Text(u"99999999999")).Arg(Number(1)).Arg(ByRef(VT_I4, &out))),
      DISP_E_OVERFLOW, 2);
  // The last argument in call order stands first in rgvarg, hence position 0. An out argument
  // needs somewhere to write, so a plain number is refused even though its type fits.
  add("out argument passed by value", 4, DISPATCH_METHOD,
      std::move(Call().Arg(Number(1)).Arg(Number(1)).Arg(Number(0))), DISP_E_TYPEMISMATCH, 0);
  add("out argument referring to another type", 4, DISPATCH_METHOD,
      std::move(Call().Arg(Number(1)).Arg(Number(1)).Arg(ByRef(VT_BSTR, &out))),
      DISP_E_TYPEMISMATCH, 0);
  add("put without the named value", 2, DISPATCH_PROPERTYPUT, std::move(Call().Arg(Number(1))),
      DISP_E_PARAMNOTFOUND);
  add("named argument that is no parameter", 3, DISPATCH_METHOD,
      std::move(Call().Arg(Text(u"a")).Named(7, Text(u"b"))), DISP_E_PARAMNOTFOUND);
  // Two arguments for two parameters pass the count check, so it is the repeated id that has to be
  // refused; otherwise the first parameter would be left without a value.
  add("named argument given twice", 3, DISPATCH_METHOD,
      std::move(Call().Named(1, Text(u"a")).Named(1, Text(u"b"))), DISP_E_PARAMNOTFOUND);
  add("object argument of another type", 8, DISPATCH_PROPERTYPUT,
      std::move(Call().Named(DISPID_PROPERTYPUT, Text(u"not an object"))), DISP_E_TYPEMISMATCH, 0);

  for (Case& c : cases) {
    UINT arg_error = kNone;
    // Starts with text so that the VT_EMPTY check below cannot pass on a variant that was empty
    // from the outset.
    UniqueVariant result = Text(u"stale");
    EXPECT_EQ(c.call.Invoke(widget_.Get(), c.id, c.flags, result.put(), &arg_error), c.hr)
        << c.what;
    // For failures that concern no single argument, such as a wrong count or an unknown member,
    // kNone must still be there: the callee may not write a position.
    EXPECT_EQ(arg_error, c.arg_error) << c.what;
    EXPECT_EQ(result.type(), VT_EMPTY) << c.what;
  }

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(
      widget_->Invoke(9, ITestWidget::kIid, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
      DISP_E_UNKNOWNINTERFACE);
  // Null params are refused even for member 9, which takes no arguments; a call without arguments
  // still needs an empty DISPPARAMS.
  EXPECT_EQ(widget_->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
            E_INVALIDARG);
  // The same member with valid iid and params succeeds, so the two refusals above come from those
  // arguments alone. It also shows that a null result and a null argument error are accepted.
  EXPECT_EQ(widget_->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            S_OK);
}

TEST_F(DispatchImplTest, TypeInformationIsNotOffered) {
  UINT count = 7;
  EXPECT_EQ(widget_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  // A non-null start value, never dereferenced, so that the check below proves the failing call
  // sets the pointer to null.
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(&count);
  EXPECT_EQ(widget_->GetTypeInfo(0, 0, &info), DISP_E_BADINDEX);
  EXPECT_EQ(info, nullptr);
}

TEST_F(DispatchImplTest, InterfaceWithoutDispatchIsCalledThroughItsTable) {
  const object::DispatchTable& table = object::DispatchTraits<ITestHidden>::Table();
  EXPECT_FALSE(table.has_dispatch);
  const object::MemberInfo* member =
      object::FindMember(table, u"getsecret", object::MemberKind::kMethod);
  ASSERT_NE(member, nullptr);
  ComPtr<ITestHidden> hidden;
  // InvokeMember takes the object as a void pointer and cannot adjust it. It must be the
  // ITestHidden pointer that this table describes; the ITestWidget pointer would lead the stub to
  // another vtable.
  ASSERT_EQ(widget_.As(&hidden), S_OK);
  LONG secret = 0;
  UniqueVariant arg = ByRef(VT_I4, &secret);
  DISPPARAMS params{arg.get(), nullptr, 1, 0};
  EXPECT_EQ(object::InvokeMember(*member, hidden.Get(), &params, nullptr, nullptr), S_OK);
  EXPECT_EQ(secret, 42);
  // The name exists but as a method, so the kind has to match as well before a member is found.
  EXPECT_EQ(object::FindMember(table, u"GetSecret", object::MemberKind::kPropertyGet), nullptr);
}

}  // namespace
}  // namespace ctxmgr::dispatch_test
