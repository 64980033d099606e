// The names of the system's call scopes, spelled exactly as their error records carry them (the
// source of a scope's record is its name). Each group notes the identity its class opens the
// scopes with.
#pragma once

namespace ctxmgr::scope_names {

// CQXKVOCtxMgr: the manager's class and DIQXKVOCtxMgr.
inline constexpr char kCtxMgrContextChangeNotify[] = "CQXKVOCtxMgr::ContextChangeNotify";
inline constexpr char kCtxMgrBuildContextID[] = "CQXKVOCtxMgr::BuildContextID";
inline constexpr char kCtxMgrGetDeviceInstances[] = "CQXKVOCtxMgr::GetDeviceInstances";
inline constexpr char kCtxMgrGetProductClasses[] = "CQXKVOCtxMgr::GetProductClasses";
inline constexpr char kCtxMgrHandleRegPath[] = "CQXKVOCtxMgr::HandleRegPath";
inline constexpr char kCtxMgrFinalConstruct[] = "CQXKVOCtxMgr::FinalConstruct";
inline constexpr char kCtxMgrFinalRelease[] = "CQXKVOCtxMgr::FinalRelease";
inline constexpr char kCtxMgrInitialize[] = "CQXKVOCtxMgr::Initialize";
inline constexpr char kCtxMgrGetRegistryPath[] = "CQXKVOCtxMgr::GetRegistryPath";
inline constexpr char kCtxMgrIniLoad[] = "CQXKVOCtxMgr::IniLoad";
inline constexpr char kCtxMgrIniSave[] = "CQXKVOCtxMgr::IniSave";
inline constexpr char kCtxMgrCreateCtxDesc[] = "CQXKVOCtxMgr::CreateCtxDesc";
inline constexpr char kCtxMgrLoadCtxDescsFromRegistry[] = "CQXKVOCtxMgr::LoadCtxDescsFromRegistry";
inline constexpr char kCtxMgrLoadProductClassCtxDescs[] = "CQXKVOCtxMgr::LoadProductClassCtxDescs";
inline constexpr char kCtxMgrLoadInstanceCtxDescs[] = "CQXKVOCtxMgr::LoadInstanceCtxDescs";
inline constexpr char kCtxMgrGetPCFriendlyName[] = "CQXKVOCtxMgr::get_PCFriendlyName";
inline constexpr char kCtxMgrPutPCFriendlyName[] = "CQXKVOCtxMgr::put_PCFriendlyName";
inline constexpr char kCtxMgrGetManufacturerName[] = "CQXKVOCtxMgr::get_ManufacturerName";
inline constexpr char kCtxMgrPutManufacturerName[] = "CQXKVOCtxMgr::put_ManufacturerName";
inline constexpr char kCtxMgrGetDefaultLocaleID[] = "CQXKVOCtxMgr::get_DefaultLocaleID";
inline constexpr char kCtxMgrPutDefaultLocaleID[] = "CQXKVOCtxMgr::put_DefaultLocaleID";
inline constexpr char kCtxMgrGetContextDescriptions[] = "CQXKVOCtxMgr::get_ContextDescriptions";
inline constexpr char kCtxMgrBeginNewContext[] = "CQXKVOCtxMgr::BeginNewContext";
inline constexpr char kCtxMgrEndNewContext[] = "CQXKVOCtxMgr::EndNewContext";
inline constexpr char kCtxMgrRemoveContext[] = "CQXKVOCtxMgr::RemoveContext";
inline constexpr char kCtxMgrGetContextDescription[] = "CQXKVOCtxMgr::GetContextDescription";
inline constexpr char kCtxMgrGetNextInstallIndex[] = "CQXKVOCtxMgr::GetNextInstallIndex";
inline constexpr char kCtxMgrExpandString[] = "CQXKVOCtxMgr::ExpandString";
inline constexpr char kCtxMgrCtxChangedMsg[] = "CQXKVOCtxMgr::m_uCtxChangedMsg";
inline constexpr char kReloadCtxStrings[] = "ReloadCtxStrings";

// CQXKVOCtxDesc: the description's class and DIQXKVOCtxDesc, except CreateContextInfo (no
// identity, so it never publishes).
inline constexpr char kCtxDescFinalConstruct[] = "CQXKVOCtxDesc::FinalConstruct";
inline constexpr char kCtxDescFinalRelease[] = "CQXKVOCtxDesc::FinalRelease";
inline constexpr char kCtxDescCreateContextInfo[] = "CQXKVOCtxDesc::CreateContextInfo";

// CQXKVOCtxDescs: the collection's class and DIQXKVOCtxDescs.
inline constexpr char kCtxDescsFinalConstruct[] = "CQXKVOCtxDescs::FinalConstruct";
inline constexpr char kCtxDescsFind[] = "CQXKVOCtxDescs::Find";
inline constexpr char kCtxDescsFinalRelease[] = "CQXKVOCtxDescs::FinalRelease";

// CQXKVOCtxStrings: opened without identity, so they never publish.
inline constexpr char kCtxStringsAddFromRegistry[] = "CQXKVOCtxStrings::AddFromRegistry";
inline constexpr char kCtxStringsExpandString[] = "CQXKVOCtxStrings::ExpandString";

// CQXKVODriveMapper: the drive mapper's class and DIQXKVODriveMapper; bare method names.
inline constexpr char kDriveMapperFinalConstruct[] = "FinalConstruct";
inline constexpr char kDriveMapperGetContextID[] = "get_ContextID";
inline constexpr char kDriveMapperPutContextID[] = "put_ContextID";
inline constexpr char kDriveMapperGetDrivePrefix[] = "get_DrivePrefix";
inline constexpr char kDriveMapperPutDrivePrefix[] = "put_DrivePrefix";

}  // namespace ctxmgr::scope_names
