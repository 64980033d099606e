// Per-thread error information: the record (interface ID, source, description, help file, help
// context) that a failed call may leave for its caller, the interfaces through which it is built
// and read, and ISupportErrorInfo, through which an object says for which of its interfaces it
// leaves one. Each thread has at most one current record; setting one replaces the previous.
#pragma once

#include "platform/base/hresult.h"
#include "platform/object/bstr.h"
#include "platform/object/guid.h"
#include "platform/object/unknown.h"

namespace ctxmgr {

struct IErrorInfo : IUnknown {
  static constexpr GUID kIid = {
      0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

  // Unset texts come back as null strings; the outputs are the caller's.
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* help_file) = 0;
  virtual HRESULT GetHelpContext(DWORD* help_context) = 0;
};

struct ICreateErrorInfo : IUnknown {
  static constexpr GUID kIid = {
      0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

  // A null text unsets the field; a copy that cannot be had gives E_OUTOFMEMORY.
  virtual HRESULT SetGUID(REFGUID guid) = 0;
  virtual HRESULT SetSource(LPOLESTR source) = 0;
  virtual HRESULT SetDescription(LPOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPOLESTR help_file) = 0;
  virtual HRESULT SetHelpContext(DWORD help_context) = 0;
};

struct ISupportErrorInfo : IUnknown {
  static constexpr GUID kIid = {
      0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

  // S_OK when failures of `iid` leave error information, S_FALSE otherwise.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;
};

inline constexpr IID IID_IErrorInfo = IErrorInfo::kIid;
inline constexpr IID IID_ICreateErrorInfo = ICreateErrorInfo::kIid;
inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::kIid;

// A new, empty record (it also answers IErrorInfo).
HRESULT CreateErrorInfo(ICreateErrorInfo** record);
// Makes `record` the thread's current one (a null `record` clears it). `reserved` must be 0.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* record);
// Hands the thread's current record to the caller and clears it: S_OK with the record, or
// S_FALSE and null when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** record);

}  // namespace ctxmgr
