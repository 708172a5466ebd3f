/*
 * Implements by hand the COM objects that tell WebView2 how to set up its environment.
 * EnvironmentOptions answers two option interfaces and owns one SchemeRegistration, which it hands
 * out when asked for the custom schemes. Getters return copies or counted references that the
 * caller must release, while every setter answers E_NOTIMPL, so the settings are fixed once built.
 * Both classes take their reference count from Counted and delete themselves when it reaches zero.
 */
#include "environment_options.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "app_origin.h"
#include "platform/windows/win_text.h"

namespace talvo::shell::windows {
namespace {

// The texts WebView2 asks for are its to free, with CoTaskMemFree.
HRESULT copy_text(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  // The extra character is the terminator, which the copy below includes: with Windows' two-byte
  // wchar_t, "app" takes 8 bytes and an empty text still gets a 2-byte block the caller can free.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*out) return E_OUTOFMEMORY;
  std::memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

// A text that cannot be converted becomes an empty one instead of an error.
std::wstring wide(std::string_view text) { return platform::wide_from_utf8(text).value_or(L""); }

// The reference count behind both COM classes; their AddRef and Release forward here. It starts at
// one, the reference held by whoever called new, and the virtual destructor lets release() destroy
// the whole derived object.
class Counted {
 protected:
  ULONG add_ref() { return ++references_; }
  ULONG release() {
    // The result is kept in a local because references_ is gone after the delete; taking it from
    // the atomic decrement itself means just one thread can see zero.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  virtual ~Counted() = default;

 private:
  std::atomic<ULONG> references_{1};
};

class SchemeRegistration final : public ICoreWebView2CustomSchemeRegistration, Counted {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ICoreWebView2CustomSchemeRegistration))
      return E_NOINTERFACE;
    *out = static_cast<ICoreWebView2CustomSchemeRegistration*>(this);
    // Each successful query gives the caller a reference of its own, to be given back with
    // Release.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }

  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return copy_text(wide(kScheme), name); }
  // A secure context: the page's crypto and its module worker need one.
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* secure) override { return put(secure, TRUE); }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return E_NOTIMPL; }
  // Only the app's own origin may ask the scheme for files.
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (!count || !origins) return E_POINTER;
    *origins = static_cast<LPWSTR*>(CoTaskMemAlloc(sizeof(LPWSTR)));
    if (!*origins) return E_OUTOFMEMORY;
    // The text is a second allocation, placed in the array's single slot, so on success the caller
    // frees both the text and the array. If it fails, the array is freed here and *count stays
    // unwritten.
    const HRESULT result = copy_text(wide(kOrigin), *origins);
    if (FAILED(result)) {
      CoTaskMemFree(*origins);
      *origins = nullptr;
      return result;
    }
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_NOTIMPL; }
  // "talvo-app://app/...": "app" is the authority, so the origin is "talvo-app://app".
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* has) override { return put(has, TRUE); }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return E_NOTIMPL; }

 private:
  // The shared null check and store for the flag getters.
  static HRESULT put(BOOL* out, BOOL value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
};

// Both interfaces bring their own IUnknown base, but the single AddRef and Release below override
// both, so references taken through either pointer share one count.
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions4,
                                 Counted {
 public:
  // Keeps the registration's initial reference; the destructor gives back just that one, so the
  // registration lives on while others still hold it.
  EnvironmentOptions() { scheme_ = new SchemeRegistration(); }
  ~EnvironmentOptions() override { scheme_->Release(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered through the first interface whichever pointer was asked, because COM
    // compares IUnknown pointers to tell whether two interfaces belong to one object. The casts
    // matter: the two interfaces sit at different addresses within the object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions))
      *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions4))
      *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }

  // Unset (the runtime's defaults): an empty text.
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return copy_text(L"", value); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_text(L"", value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  // The SDK's runtime version (cmake/webview2-sdk.cmake): the runtime must offer the interfaces this build uses.
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_text(TALVO_WEBVIEW2_TARGET_VERSION, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(UINT32* count,
                                                         ICoreWebView2CustomSchemeRegistration*** out) override {
    if (!count || !out) return E_POINTER;
    *out = static_cast<ICoreWebView2CustomSchemeRegistration**>(CoTaskMemAlloc(sizeof(void*)));
    if (!*out) return E_OUTOFMEMORY;
    // The array's entry carries its own reference for the caller to release: a first call raises
    // the count from 1 to 2, and the object's own reference stays. Without it, the caller's
    // Release would destroy the registration while scheme_ still points to it. Repeated calls hand
    // out the same object in a new array.
    scheme_->AddRef();
    (*out)[0] = scheme_;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }

 private:
  ICoreWebView2CustomSchemeRegistration* scheme_;
};

}  // namespace

ICoreWebView2EnvironmentOptions* make_environment_options() {
  // The count of one set by construction passes to the caller, so no AddRef is needed; the final
  // Release also drops the reference to the scheme registration.
  return static_cast<ICoreWebView2EnvironmentOptions*>(new EnvironmentOptions());
}

}  // namespace talvo::shell::windows
