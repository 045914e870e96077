/*
 * Keeps the icon names in a single macro list and expands it twice: once into a named string view
 * for each row, once into an array of those same views. Because both come from the same rows, a
 * constant cannot be missing from the array, and the array keeps the order of the rows. The
 * constants must be expanded first, since the array's entries refer to them by identifier. The
 * views are what the drawing and icon-making functions take as a name, so a misspelt constant
 * fails to compile, whereas a misspelt material name compiles and fails only when it is looked up
 * in the font's table.
 */
#pragma once
// Every Material icon name the interface draws, as constants for the drawing calls and in one
// list, `icon::all`, that a test checks against the font's table (the workspace's tab map
// names its icons itself; its test checks those). Add a name here, then use the constant.
#include <QStringView>

namespace kv::icon {

// X(constant, "material_name")
#define KV_ICON_NAMES(X)                                                                                               \
    X(accountBalance, "account_balance")                                                                               \
    X(add, "add")                                                                                                      \
    X(addCircleOutline, "add_circle_outline")                                                                          \
    X(arrowBack, "arrow_back")                                                                                         \
    X(arrowDownward, "arrow_downward")                                                                                 \
    X(arrowForward, "arrow_forward")                                                                                   \
    X(arrowUpward, "arrow_upward")                                                                                     \
    X(autorenew, "autorenew")                                                                                          \
    X(badge, "badge")                                                                                                  \
    X(balance, "balance")                                                                                              \
    X(bolt, "bolt")                                                                                                    \
    X(book, "book")                                                                                                    \
    X(business, "business")                                                                                            \
    X(businessCenter, "business_center")                                                                               \
    X(calendarToday, "calendar_today")                                                                                 \
    X(callMade, "call_made")                                                                                           \
    X(callReceived, "call_received")                                                                                   \
    X(cancel, "cancel")                                                                                                \
    X(centerFocusStrong, "center_focus_strong")                                                                        \
    X(check, "check")                                                                                                  \
    X(checkBox, "check_box")                                                                                           \
    X(checkBoxOutlineBlank, "check_box_outline_blank")                                                                 \
    X(checkCircle, "check_circle")                                                                                     \
    X(checkCircleOutline, "check_circle_outline")                                                                      \
    X(checklist, "checklist")                                                                                          \
    X(chevronRight, "chevron_right")                                                                                   \
    X(cleaningServices, "cleaning_services")                                                                           \
    X(clear, "clear")                                                                                                  \
    X(close, "close")                                                                                                  \
    X(cloudOff, "cloud_off")                                                                                           \
    X(cloudSync, "cloud_sync")                                                                                         \
    X(cloudUpload, "cloud_upload")                                                                                     \
    X(code, "code")                                                                                                    \
    X(contentCopy, "content_copy")                                                                                     \
    X(createNewFolder, "create_new_folder")                                                                            \
    X(dashboard, "dashboard")                                                                                          \
    X(dateRange, "date_range")                                                                                         \
    X(deleteForever, "delete_forever")                                                                                 \
    X(deleteOutline, "delete_outline")                                                                                 \
    X(description, "description")                                                                                      \
    X(desktopWindows, "desktop_windows")                                                                               \
    X(devices, "devices")                                                                                              \
    X(difference, "difference")                                                                                        \
    X(dns, "dns")                                                                                                      \
    X(domain, "domain")                                                                                                \
    X(doneAll, "done_all")                                                                                             \
    X(download, "download")                                                                                            \
    X(edit, "edit")                                                                                                    \
    X(editCalendar, "edit_calendar")                                                                                   \
    X(editNote, "edit_note")                                                                                           \
    X(error, "error")                                                                                                  \
    X(errorOutline, "error_outline")                                                                                   \
    X(event, "event")                                                                                                  \
    X(eventBusy, "event_busy")                                                                                         \
    X(eventRepeat, "event_repeat")                                                                                     \
    X(exitToApp, "exit_to_app")                                                                                        \
    X(expandLess, "expand_less")                                                                                       \
    X(expandMore, "expand_more")                                                                                       \
    X(factCheck, "fact_check")                                                                                         \
    X(findInPage, "find_in_page")                                                                                      \
    X(findReplace, "find_replace")                                                                                     \
    X(fitScreen, "fit_screen")                                                                                         \
    X(folder, "folder")                                                                                                \
    X(folderOpen, "folder_open")                                                                                       \
    X(folderZip, "folder_zip")                                                                                         \
    X(forwardToInbox, "forward_to_inbox")                                                                              \
    X(gavel, "gavel")                                                                                                  \
    X(gppBad, "gpp_bad")                                                                                               \
    X(gridOn, "grid_on")                                                                                               \
    X(group, "group")                                                                                                  \
    X(helpOutline, "help_outline")                                                                                     \
    X(history, "history")                                                                                              \
    X(hourglassEmpty, "hourglass_empty")                                                                               \
    X(hourglassTop, "hourglass_top")                                                                                   \
    X(hub, "hub")                                                                                                      \
    X(image, "image")                                                                                                  \
    X(indeterminateCheckBox, "indeterminate_check_box")                                                                \
    X(info, "info")                                                                                                    \
    X(infoOutline, "info_outline")                                                                                     \
    X(insertDriveFile, "insert_drive_file")                                                                            \
    X(inventory2, "inventory_2")                                                                                       \
    X(keyboard, "keyboard")                                                                                            \
    X(keyboardControl, "keyboard_control")                                                                             \
    X(label, "label")                                                                                                  \
    X(lan, "lan")                                                                                                      \
    X(language, "language")                                                                                            \
    X(link, "link")                                                                                                    \
    X(list, "list")                                                                                                    \
    X(localShipping, "local_shipping")                                                                                 \
    X(lock, "lock")                                                                                                    \
    X(lockOpen, "lock_open")                                                                                           \
    X(lockOutline, "lock_outline")                                                                                     \
    X(lockPerson, "lock_person")                                                                                       \
    X(logout, "logout")                                                                                                \
    X(markEmailRead, "mark_email_read")                                                                                \
    X(markEmailUnread, "mark_email_unread")                                                                            \
    X(menuBook, "menu_book")                                                                                           \
    X(merge, "merge")                                                                                                  \
    X(minimize, "minimize")                                                                                            \
    X(moreHoriz, "more_horiz")                                                                                         \
    X(moreVert, "more_vert")                                                                                           \
    X(moveToInbox, "move_to_inbox")                                                                                    \
    X(notificationsNone, "notifications_none")                                                                         \
    X(openInBrowser, "open_in_browser")                                                                                \
    X(openInFull, "open_in_full")                                                                                      \
    X(openInNew, "open_in_new")                                                                                        \
    X(outgoingMail, "outgoing_mail")                                                                                   \
    X(pauseCircleOutline, "pause_circle_outline")                                                                      \
    X(pendingActions, "pending_actions")                                                                               \
    X(people, "people")                                                                                                \
    X(peopleOutline, "people_outline")                                                                                 \
    X(percent, "percent")                                                                                              \
    X(person, "person")                                                                                                \
    X(personAdd, "person_add")                                                                                         \
    X(personOff, "person_off")                                                                                         \
    X(personOutline, "person_outline")                                                                                 \
    X(pictureAsPdf, "picture_as_pdf")                                                                                  \
    X(place, "place")                                                                                                  \
    X(playArrow, "play_arrow")                                                                                         \
    X(pointOfSale, "point_of_sale")                                                                                    \
    X(power, "power")                                                                                                  \
    X(print, "print")                                                                                                  \
    X(publicGlobe, "public")                                                                                           \
    X(publicOff, "public_off")                                                                                         \
    X(qrCode, "qr_code")                                                                                               \
    X(radioButtonUnchecked, "radio_button_unchecked")                                                                  \
    X(rateReview, "rate_review")                                                                                       \
    X(receipt, "receipt")                                                                                              \
    X(receiptLong, "receipt_long")                                                                                     \
    X(refresh, "refresh")                                                                                              \
    X(remove, "remove")                                                                                                \
    X(removeCircleOutline, "remove_circle_outline")                                                                    \
    X(restore, "restore")                                                                                              \
    X(restoreFromTrash, "restore_from_trash")                                                                          \
    X(save, "save")                                                                                                    \
    X(schedule, "schedule")                                                                                            \
    X(science, "science")                                                                                              \
    X(search, "search")                                                                                                \
    X(sell, "sell")                                                                                                    \
    X(send, "send")                                                                                                    \
    X(settings, "settings")                                                                                            \
    X(share, "share")                                                                                                  \
    X(shield, "shield")                                                                                                \
    X(shoppingCart, "shopping_cart")                                                                                   \
    X(sort, "sort")                                                                                                    \
    X(stickyNote2, "sticky_note_2")                                                                                    \
    X(storefront, "storefront")                                                                                        \
    X(swapHoriz, "swap_horiz")                                                                                         \
    X(sync, "sync")                                                                                                    \
    X(tableChart, "table_chart")                                                                                       \
    X(tag, "tag")                                                                                                      \
    X(taskAlt, "task_alt")                                                                                             \
    X(tune, "tune")                                                                                                    \
    X(undo, "undo")                                                                                                    \
    X(unfoldMore, "unfold_more")                                                                                       \
    X(uploadFile, "upload_file")                                                                                       \
    X(verified, "verified")                                                                                            \
    X(verifiedUser, "verified_user")                                                                                   \
    X(viewInAr, "view_in_ar")                                                                                          \
    X(visibility, "visibility")                                                                                        \
    X(warning, "warning")                                                                                              \
    X(warningAmber, "warning_amber")                                                                                   \
    X(web, "web")                                                                                                      \
    X(webAsset, "web_asset")                                                                                           \
    X(wifi, "wifi")                                                                                                    \
    X(workOutline, "work_outline")                                                                                     \
    X(zoomOutMap, "zoom_out_map")

// The empty u"" literal sits next to the row's plain literal, and the compiler joins the two into
// one UTF-16 literal: u"" "add" becomes u"add", a view of three characters without the terminator.
// This lets the rows stay plain strings, but the second argument must be a literal, not a
// variable. The view points at static storage, so it stays valid for the whole run and can be
// copied freely. With inline, every source file that includes this header shares one definition of
// each constant.
#define KV_ICON_CONSTANT(constant, name) inline constexpr QStringView constant = u"" name;
// There is no semicolon after the call because each expanded row brings its own. The first
// argument becomes an identifier in this namespace, so it must be a legal C++ name: "public" is a
// keyword, hence publicGlobe, and the constant must not be called all, which the array below uses.
// Two rows with the same constant fail to compile as a redefinition; two constants with the same
// material name compile, and the name then appears twice in the array. In the list, each row but
// the last ends in a backslash, so a row added at the end needs one put on the row before it.
KV_ICON_NAMES(KV_ICON_CONSTANT)
#undef KV_ICON_CONSTANT

#define KV_ICON_ENTRY(constant, name) constant,
inline constexpr QStringView all[] = {KV_ICON_NAMES(KV_ICON_ENTRY)};
#undef KV_ICON_ENTRY

} // namespace kv::icon
