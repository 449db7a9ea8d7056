// The registration of every setting of the editor in the preference tree, in
// the order of the stored tree. Each owner registers its own container; the
// containers whose owners do not exist yet (the File-New dialog, the web
// browser document) are registered here until those units take them over.
#pragma once

namespace dv {
class TDVPreferenceNode;
}

namespace kestrix {

// "FileNewDialog" and "HTMLView", held here for their future owners.
void RegisterPendingOwnerPreferences(dv::TDVPreferenceNode& Root);

// Every container of the editor, owners' registrations included.
void RegisterApplicationPreferences(dv::TDVPreferenceNode& Root);

} // namespace kestrix
