#pragma once
// WebView2's completion and event handlers as lambdas: one small COM object per handler, counted by
// reference, answering only IUnknown and its own interface.
#include <windows.h>

#include <atomic>
#include <utility>

namespace talvo::shell::windows {

template <typename Interface, typename Fn, typename Method>
class Handler;

template <typename Interface, typename Fn, typename Owner, typename... Args>
class Handler<Interface, Fn, HRESULT (STDMETHODCALLTYPE Owner::*)(Args...)> final : public Interface {
 public:
  Handler(const IID& iid, Fn fn) : iid_(iid), fn_(std::move(fn)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, iid_)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  const IID& iid_;
  Fn fn_;
  std::atomic<ULONG> references_{1};
};

// A new handler of `Interface` (IID `iid`) that calls `fn`; the caller owns the one reference it starts
// with (hand it to a ComPtr with Attach).
template <typename Interface, typename Fn>
Interface* make_handler(const IID& iid, Fn fn) {
  return new Handler<Interface, Fn, decltype(&Interface::Invoke)>(iid, std::move(fn));
}

}  // namespace talvo::shell::windows
