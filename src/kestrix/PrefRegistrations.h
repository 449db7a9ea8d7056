// The registration of every setting of the editor in the preference tree, in
// the order of the stored tree. Each owner registers its own container; the
// container whose owner does not exist yet (the web browser document) is
// registered here until that unit takes it over.
#pragma once

namespace dv {
class TDVPreferenceNode;
}

namespace kestrix {

// "HTMLView", held here for its future owner.
void RegisterPendingOwnerPreferences(dv::TDVPreferenceNode& Root);

// Every container of the editor, owners' registrations included.
void RegisterApplicationPreferences(dv::TDVPreferenceNode& Root);

} // namespace kestrix
