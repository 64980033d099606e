// The cost of a call through IDispatch::Invoke by DISPID against the direct vtable call of the
// same method, for a method shaped like BuildContextID: two [in] BSTR arguments and a BSTR
// retval that the method allocates. The figure that matters is the ratio of the two times
// (target: Invoke within 10x of the direct call); both loops free the returned text.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/object/bstr.h"
#include "platform/object/dispatch_impl_test_widget.h"
#include "platform/object/variant.h"

namespace {

using ctxmgr::BSTR;
using ctxmgr::DISPPARAMS;
using ctxmgr::VARIANT;
using ctxmgr::dispatch_test::CTestWidget;
using ctxmgr::dispatch_test::ITestWidget;

class Widget {
 public:
  Widget() {
    if (ctxmgr::FAILED(CTestWidget::Create(&widget_))) std::abort();
  }
  ~Widget() { widget_->Release(); }
  ITestWidget* operator->() const { return widget_; }
  ITestWidget* get() const { return widget_; }

 private:
  ITestWidget* widget_ = nullptr;
};

// Join's two arguments in reverse order, as the platform passes them.
class JoinArguments {
 public:
  JoinArguments()
      : args_{ctxmgr::object::UniqueVariant::FromText(u"ProductClass"),
              ctxmgr::object::UniqueVariant::FromText(u"Corvanteq")},
        rgvarg_{*args_[0].get(), *args_[1].get()},
        params_{rgvarg_, nullptr, 2, 0} {}
  DISPPARAMS* params() { return &params_; }

 private:
  ctxmgr::object::UniqueVariant args_[2];
  VARIANT rgvarg_[2];
  DISPPARAMS params_;
};

void BM_JoinThroughVtable(benchmark::State& state) {
  Widget widget;
  ctxmgr::object::UniqueBstr first = ctxmgr::object::UniqueBstr::From(u"Corvanteq");
  ctxmgr::object::UniqueBstr second = ctxmgr::object::UniqueBstr::From(u"ProductClass");
  for (auto _ : state) {
    BSTR joined = nullptr;
    benchmark::DoNotOptimize(widget->Join(first.get(), second.get(), &joined));
    benchmark::DoNotOptimize(joined);
    ctxmgr::SysFreeString(joined);
  }
}
BENCHMARK(BM_JoinThroughVtable);

void BM_JoinThroughInvoke(benchmark::State& state) {
  Widget widget;
  JoinArguments arguments;
  for (auto _ : state) {
    VARIANT result;
    benchmark::DoNotOptimize(widget->Invoke(ITestWidget::kDispidJoin, ctxmgr::IID_NULL, 0,
                                            ctxmgr::DISPATCH_METHOD, arguments.params(), &result,
                                            nullptr, nullptr));
    benchmark::DoNotOptimize(result.bstrVal);
    ctxmgr::VariantClear(&result);
  }
}
BENCHMARK(BM_JoinThroughInvoke);

// What a late-bound caller pays when it looks the name up on every call.
void BM_JoinThroughNameAndInvoke(benchmark::State& state) {
  Widget widget;
  JoinArguments arguments;
  ctxmgr::LPOLESTR names[] = {const_cast<ctxmgr::LPOLESTR>(u"join")};
  for (auto _ : state) {
    ctxmgr::DISPID id = 0;
    benchmark::DoNotOptimize(widget->GetIDsOfNames(ctxmgr::IID_NULL, names, 1, 0, &id));
    VARIANT result;
    benchmark::DoNotOptimize(widget->Invoke(id, ctxmgr::IID_NULL, 0, ctxmgr::DISPATCH_METHOD,
                                            arguments.params(), &result, nullptr, nullptr));
    ctxmgr::VariantClear(&result);
  }
}
BENCHMARK(BM_JoinThroughNameAndInvoke);

}  // namespace
