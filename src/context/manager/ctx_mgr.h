// CQXKVOCtxMgr: the root object the suite's programs create. On construction it settles the
// manufacturer whose contexts it manages (the class's "DefMfg", falling back to "Corvanteq"),
// finds that manufacturer's registry base and loads every context registered there into a
// description collection of its own: the manufacturer context, each product class listed under
// its CtxMgr key and each device instance of each, with their strings chained instance →
// product class → manufacturer. It keeps three settings in the CtxMgr key, builds context IDs
// and registry paths, and answers questions about contexts through its collection.
//
// Each instance is independent; instances meet only in the registry and through the change
// broadcast. Descriptions and collections handed out keep working after the manager is gone,
// as objects without a manager (manager_link.h).
#pragma once

#include <span>
#include <string>

#include "descriptions/ctx_descs.h"
#include "descriptions/framework/base_object.h"
#include "descriptions/framework/error_info_support.h"
#include "descriptions/framework/named_object_impl.h"
#include "descriptions/manager_link.h"
#include "foundation/call_scope.h"
#include "platform/messaging/messaging.h"
#include "platform/messaging/unique_window.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"
#include "platform/object/connection_point_impl.h"
#include "platform/object/dispatch_impl.h"
#include "platform/object/interface_map.h"
#include "platform/object/object_root.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

// The manufacturer a manager falls back to when the class names none it can use.
inline constexpr char16_t kDefaultManufacturer[] = u"Corvanteq";
// The manufacturer's state file when "MfgCtxInfoFile" names none.
inline constexpr char16_t kDefaultMfgIniPath[] = u"$TargetDir$\\CtxMgr.ini";

class CQXKVOCtxMgr : public object::ObjectRoot,
                     public WindowHandler,
                     public CQXKVOBaseObject,
                     public IQXKVOPropStorage,
                     public IQXKVONamedObjectImpl<CQXKVOCtxMgr>,
                     public ErrorInfoSupport<DIQXKVOCtxMgr>,
                     public object::ConnectionPointContainerImpl,
                     public object::DispatchImpl<DIQXKVOCtxMgr> {
 public:
  static constexpr LONG kNameResourceID = 1001;

  static std::span<const object::InterfaceEntry> InterfaceMap();

  [[nodiscard]] HRESULT FinalConstruct();
  void FinalRelease();

  // The three settings, in the manufacturer's CtxMgr key (ctx_mgr_settings.cc).
  HRESULT get_ManufacturerName(BSTR* pbstrManufacturerName) override;
  // Writes "Manufacturer" into the new manufacturer's CtxMgr key; reloads nothing.
  HRESULT put_ManufacturerName(BSTR bstrManufacturerName) override;
  // Without a stored name, the computer's network name.
  HRESULT get_PCFriendlyName(BSTR* pbstrPCFriendlyName) override;
  HRESULT put_PCFriendlyName(BSTR bstrPCFriendlyName) override;
  HRESULT get_DefaultLocaleID(LONG* plDefaultLocaleID) override;
  HRESULT put_DefaultLocaleID(LONG lDefaultLocaleID) override;

  HRESULT BuildContextID(BSTR bstrManufacturer, BSTR bstrProductClass, BSTR bstrInstanceID,
                         BSTR* pbstrContextID) override;
  // An empty ID stands for the manager's own manufacturer context.
  HRESULT GetRegistryPath(BSTR bstrContextID, QXKVO_RegPathEnum eRegPath, LONG bAddSoftware,
                          BSTR bstrAppend, BSTR* pbstrRegPath) override;

  // Queries through the collection (ctx_mgr_queries.cc); E_FAIL without a collection.
  HRESULT get_ContextDescriptions(IDispatch** ppdispCtxDescs) override;
  HRESULT GetContextDescription(BSTR bstrContextID, IDispatch** ppdispContextDesc) override;
  HRESULT GetNextInstallIndex(BSTR bstrContextID, LONG* plNextInstallIndex) override;
  HRESULT ExpandString(BSTR bstrContextID, BSTR bstrSource, BSTR* pbstrTarget) override;
  HRESULT GetDeviceInstances(BSTR bstrContextID, IDispatch** ppdispCtxDescs) override;
  HRESULT GetProductClasses(IDispatch** ppdispCtxDescs) override;

  // Beginning, ending and removing contexts (ctx_mgr_lifecycle.cc). EndNewContext and a
  // successful RemoveContext post the change broadcast; the events fire when it is delivered.
  HRESULT BeginNewContext(BSTR bstrContextID, BSTR bstrCLSIDProductClassCtxInfoPlugIn,
                          BSTR bstrDataFileName, IDispatch** ppdispCtxDesc) override;
  HRESULT EndNewContext(IDispatch* pdispCtxDesc) override;
  // NOLINTNEXTLINE(readability-identifier-naming): the type library's name
  HRESULT RemoveContext(BSTR ContextID) override;

  // IQXKVOPropStorage (ctx_mgr_state_file.cc): the whole tree, the manager's "Name" in the
  // section "ContextManager" and the description collection below it. An empty file name or
  // prefix stands for the one of the last successful call; with no file name at all,
  // E_INVALIDARG naming "bstrFileName". Success remembers both and clears the changed flag.
  // Loading replaces the descriptions the manager holds with those of the file.
  HRESULT IniSave(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) override;
  HRESULT IniLoad(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) override;

  // Set when a context was ended or removed, so that the final release saves the state to the
  // file last used; a successful save or load clears it.
  void MarkChanged() { changed_ = true; }
  bool changed() const { return changed_; }
  const std::u16string& state_file() const { return state_file_; }
  const std::u16string& state_section() const { return state_section_; }

  // The change broadcast: a manager that did not send it reloads its contexts first; every
  // manager fires ContextAdded or ContextRemoved to its sinks, in slot order.
  LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // What the tests look at without going through the interface.
  UINT change_message() const { return m_uCtxChangedMsg; }
  HWND window() const { return window_.get(); }
  const std::u16string& mfg_ini_path() const { return mfg_ini_path_; }
  const std::u16string& own_context_id() const { return own_context_id_; }
  ATOM notification_atom() const { return notification_atom_; }

 protected:
  CQXKVOCtxMgr();
  ~CQXKVOCtxMgr() override = default;

 private:
  // Resolves the manufacturer and its CtxMgr key (handle_reg_path.cc). S_OK or E_FAIL.
  [[nodiscard]] HRESULT HandleRegPath(bool create, std::u16string* ctxmgr_key_path);

  // Loading (ctx_mgr_loading.cc).
  [[nodiscard]] HRESULT Initialize();
  void InitializeIfNeeded();
  [[nodiscard]] HRESULT LoadCtxDescsFromRegistry(const std::u16string& ctxmgr_key_path);
  [[nodiscard]] HRESULT LoadProductClassCtxDescs(const std::u16string& ctxmgr_key_path,
                                                 DIQXKVOCtxStrings* parent_strings);
  [[nodiscard]] HRESULT LoadInstanceCtxDescs(const std::u16string& product_class,
                                             const std::u16string& product_class_key_path,
                                             DIQXKVOCtxStrings* parent_strings);
  [[nodiscard]] HRESULT CreateCtxDesc(const std::u16string& context_id,
                                      const std::u16string& key_path,
                                      DIQXKVOCtxStrings* parent_strings,
                                      ComPtr<DIQXKVOCtxDesc>* desc,
                                      ComPtr<DIQXKVOCtxStrings>* strings);

  // IniSave and IniLoad after their call scope.
  HRESULT PersistState(CAPITrace& scope, bool saving, BSTR bstrFileName, BSTR bstrSectionPrefix,
                       LONG lIndex);

  // Lifecycle (ctx_mgr_lifecycle.cc).
  void ContextChangeNotify(std::u16string_view context_id, WORD change_kind);
  HRESULT ReloadCtxStrings(BSTR context_id, DIQXKVOCtxDesc* desc);
  void ReloadFromRegistry();
  void FireContextEvent(DISPID dispid, const std::u16string& context_id);
  void ForgetProductClass(BSTR context_id, std::u16string_view product_class);

  // A CtxMgr-key setting of the own manufacturer context.
  [[nodiscard]] HRESULT ReadSetting(const char16_t* value_name, BSTR* text);
  [[nodiscard]] HRESULT WriteSetting(const char16_t* value_name, BSTR text);
  void ComposeOwnContextID();

  messaging::UniqueWindow window_;
  ComPtr<object::ComObject<CQXKVOCtxDescs>> descriptions_;
  ATOM notification_atom_ = 0;
  // NOLINTNEXTLINE(readability-identifier-naming): the system's own name (kCtxMgrCtxChangedMsg)
  UINT m_uCtxChangedMsg = 0;
  std::u16string manufacturer_;
  bool initialized_ = false;
  bool changed_ = false;
  std::u16string mfg_ini_path_;
  std::u16string own_context_id_;  // empty when none could be composed
  std::u16string state_file_;
  std::u16string state_section_;
  SharedManagerLink link_;
  object::ConnectionPoint events_;
};

}  // namespace ctxmgr
