/*
 * Runs the help and web page commands, opens hyperlinks and adds favourites. Plain ids go to
 * RunHelpCommand, which tries the help index, then a web page, then a help topic. The two commands
 * with a parameter go to RunLinkCommand, which reports failure through the manager's
 * CommandFailed. Web pages and links share the help manager's opener, so replacing that one
 * function redirects them all.
 */
#include "shell/HelpCommands.h"

#include "dialogs/DialogServices.h"
#include "docwindow/MouseDecisions.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/CommandSupport.h"
#include "shell/Help.h"
#include "shell/Links.h"
#include "ui/MessageBox.h"

#include <any>
#include <filesystem>
#include <optional>

namespace vel {

namespace {

constexpr const char* kSiteHost = "https://velmoran.org";

// The maker's pages by id - 101120; the social-network pages are the maker's own there.
constexpr const char* WebPages[] = {
    "/",
    "/en/news",
    "https://www.facebook.com/velmoran",
    "https://twitter.com/velmoran",
    "https://www.youtube.com/@velmoran",
    "/en/help/velmtips.htm",
};
constexpr const char* kSupportPage = "/en/support/";

// Every address goes through the same check as a link in a document: web and mail only,
// one argument to the opener, no shell.
bool OpenAddress(const std::string& address) {
    const std::optional<std::string> checked = LinkAddressToOpen(address);
    // A refused address ends here without a message; only an opener that fails leads to one.
    if (!checked) return false;
    THelpManager& help = GetHelpManager();
    // The stored function is tested first because calling an empty std::function throws.
    if (help.OpenAddress ? help.OpenAddress(*checked) : OpenWithDesktop(*checked)) return true;
    ShowErrorMessage(DesktopOpenFailureText(*checked));
    return false;
}

void RunHelpCommand(int32_t id) {
    if (id == 100000) {
        GetHelpManager().ShowHelpIndex();
        return;
    }
    // Must come before the topic lookup: 100090 lies inside the registered range 100060 to 101000
    // but stands for a web page.
    if (const std::string page = WebPageOfCommand(id); !page.empty()) {
        OpenAddress(page);
        return;
    }
    // For the remaining ids the command id itself serves as the help context id.
    GetHelpManager().ShowHelpTopic(id);
}

void RunLinkCommand(TCommandManager& manager, int32_t id, const std::any& param) {
    if (id == cmOpenHyperlink) {
        // A relative path is taken from the folder of the document the command acts on.
        const TDoc* doc = GetCommandDocument();
        THelpManager& help = GetHelpManager();
        const TDesktopOpener opener = help.OpenAddress ? help.OpenAddress : OpenWithDesktop;
        if (!OpenLink(std::any_cast<const TLinkParam&>(param).Target, doc ? doc->FileName : "",
                      opener))
            manager.CommandFailed = true;
        return;
    }
    const auto& favorite = std::any_cast<const TFavoriteParam&>(param);
    // The folder name is checked first, and the short circuit keeps AddToFavorites from being
    // called with a refused one.
    if (!IsSafeFavoritesSubFolder(favorite.SubFolder) ||
        !DialogServices().AddToFavorites(favorite.Path, favorite.SubFolder)) {
        manager.CommandFailed = true;
        return;
    }
    manager.StateFlags |= sfRebuildFavorites;
    RequestInterfaceUpdate();
}

} // namespace

std::string WebPageOfCommand(int32_t id) {
    if (id == 100090) return std::string(kSiteHost) + kSupportPage;
    if (id < 101120 || id > 101125) return {};
    // The id range checked above matches the six table entries. 101121 takes entry 1, a path that
    // gets the host in front, while 101122 takes entry 2, a full address returned as it is.
    const std::string page = WebPages[id - 101120];
    return page.front() == '/' ? kSiteHost + page : page;
}

bool IsSafeFavoritesSubFolder(const std::string& folder) {
    const std::filesystem::path path(folder);
    if (path.has_root_path() || path.has_root_name()) return false;
    // Whole path parts are compared, so "a/../b" is refused and "a..b" is accepted. An empty name
    // passes too, having no parts.
    for (const auto& part : path)
        if (part == "..") return false;
    for (char c : folder)
        if (static_cast<unsigned char>(c) < 32) return false;
    return true;
}

void RegisterHelpCommands(TCommandManager& manager) {
    manager.RegisterHandler({100000, 100000, RunHelpCommand, {}});
    manager.RegisterHandler({100060, 101000, RunHelpCommand, {}});
    manager.RegisterHandler({101120, 101125, RunHelpCommand, {}});
    auto link = [&manager](int32_t id, const std::any& param) {
        RunLinkCommand(manager, id, param);
    };
    manager.RegisterHandler({cmAddToFavorites, cmAddToFavorites, {}, link});
    manager.RegisterHandler({cmOpenHyperlink, cmOpenHyperlink, {}, link});
}

} // namespace vel
