// The preload lists of the resource manager: the configuration loaded at start and the names each
// screen queues for the load step.
#include "game/app/resourcemanager.h"

#include "game/app/userdata.h"

namespace {

// Loaded by path before the rest of the configuration; the sound table, the intro pictures and the
// level path are later fetched with GetXml under these exact paths, and GetXml never loads a miss.
const char* const kConfigFiles[] = {"config/levels/tutorial.xml", "config/levels/intro.xml",
    "config/sounds.xml", "config/levels/endless.xml", "config/levels/path.xml"};

// In the order the configuration is read; the curve sets load in kCurveSets order.
const char* const kCurveFiles[] = {"fx_message", "fx_message_shop", "fx_message_center",
    "fx_message_right", "fx_message_left", "fx_start", "fx_end", "fx_blink", "fx_note", "fx_snowflake",
    "fx_button", "fx_progress_blink", "fx_car", "fx_bird", "fx_hippie_heart1", "fx_hippie_heart2",
    "fx_hippie_heart3", "fx_noise", "fx_hat_1", "fx_hat_2", "fx_hat_3"};
// PreloadCurveSets expands each name to config/curves/<name>.xml, the same paths
// PreloadConfigFiles builds from kCurveFiles; the two lists hold the same 21 names.
const char* const kCurveSets[] = {"fx_message", "fx_message_shop", "fx_message_center",
    "fx_message_left", "fx_message_right", "fx_start", "fx_end", "fx_blink", "fx_note", "fx_snowflake",
    "fx_button", "fx_progress_blink", "fx_car", "fx_bird", "fx_hippie_heart1", "fx_hippie_heart2",
    "fx_hippie_heart3", "fx_noise", "fx_hat_1", "fx_hat_2", "fx_hat_3"};

// Loaded once, outside the per-restaurant loop, so each path names a single file however many
// restaurants there are.
const char* const kSharedConfig[] = {"config/graph/bird_path.xml", "config/items.xml",
    "config/c_customers_queue.xml", "config/c_customer_places.xml", "config/c_customers.xml",
    "config/c_customers_boxes.xml", "config/c_zib.xml", "config/5/crowd.xml",
    "config/2/bird.xml"};

// Base names only: PreloadConfigFiles builds config/<n>/<name>.xml for each restaurant n, so
// restaurant 3 and "shop" give config/3/shop.xml, 18 documents per restaurant.
const char* const kRestaurantConfig[] = {"scores", "shop", "interior", "o_coffee_st", "o_smoothies_st",
    "o_yoghurt_st", "o_dessert_st", "o_snack_bottom", "o_main_left", "o_main_right", "o_souses",
    "o_fruits", "o_trashbin", "o_main_center", "o_chili_st", "o_jukebox", "o_super_flame_left",
    "o_super_flame_right"};

// Customer kinds per restaurant, indexed by restaurant minus 1; each number becomes a folder
// through CustomerFolder. Restaurant 3 thus queues customers/01/, 07/, 08/, 09/, 05/ and 06/; kind
// 1 is in every row.
const std::vector<int> kCustomerKinds[TUserData::kRestaurantCount] = {
    {1, 2, 3}, {1, 2, 3, 4, 5, 6}, {1, 7, 8, 9, 5, 6}, {1, 7, 8, 9, 10, 3}, {1, 2, 10, 4, 5, 6}};

// QueueCustomers queues each of these 20 names twice per kind, plain and with "_mask", so with
// legs and legs_mask every kind costs at least 42 pending animations.
const char* const kCustomerAnimations[] = {"sit_eat_from_plate_chili", "sit_eat_from_plate_chili2",
    "noise_reaction", "stand_angry", "stand_very_angry", "stand_hand_up", "stand_hand_down",
    "stand_glad", "stand_exit_angry", "sit_glad", "sit_read_menu", "sit_happy", "sit_angry",
    "sit_eat_from_plate", "sit_eat_donut", "sit_drink", "sit_ready_to_pay", "sit_exit_happy",
    "sit_exit_angry", "sit_very_angry"};

// Queued one by one under help/ by both the game and the menu preload, so these pictures are
// pending on either screen.
const char* const kHelpTextures[] = {"cash", "chili", "click", "cofee", "color_match", "color_place",
    "desert", "food", "goal", "happy", "happy_money", "ingredients", "ingredients_on_plate", "jukebox",
    "trash", "upgrade_jukebox", "very_hungry"};

// Restaurant 1 when no TUserData is installed, so the preloads can still build a list; the range
// is checked only in BuildCustomerTypeList.
int CurrentRestaurant()
{
    TUserData* data = TUserData::Get();
    return data ? static_cast<int>(data->mRestaurant) : 1;
}

// Two-digit folder numbers: kind 7 gives customers/07/, kind 10 gives customers/10/.
TString CustomerFolder(int kind)
{
    return TString::Format(kind < 10 ? "customers/0%d/" : "customers/%d/", kind);
}

}  // namespace

// Reads every configuration document at once, in this order: the fixed list, the curve documents,
// the shared files, then each restaurant's set. None of it goes through mPending, so none of it
// counts toward mTotal.
void TResourceManager::PreloadConfigFiles()
{
    for (const char* name : kConfigFiles)
        LoadXml(name);
    // fx_note becomes config/curves/fx_note.xml.
    for (const char* name : kCurveFiles)
        LoadXml(TString("config/curves/") + name + ".xml");
    for (const char* name : kSharedConfig)
        LoadXml(name);
    for (int n = 1; n <= TUserData::kRestaurantCount; ++n) {
        for (const char* name : kRestaurantConfig)
            LoadXml(TString::Format("config/%d/%s.xml", n, name));
    }
    LoadXml("config/2/bird.xml");
}

// Builds the same curve paths as PreloadConfigFiles and hands each to LoadCurveSet in kCurveSets
// order.
void TResourceManager::PreloadCurveSets()
{
    for (const char* name : kCurveSets)
        LoadCurveSet(TString("config/curves/") + name + ".xml");
}

// These are the documents SetStoryLevel and SetCurrLevelNum name and ReadLevelValues fetches with
// GetXml; a level selected before this ran finds no pack and is logged as missing.
void TResourceManager::PreloadLevelPacks()
{
    for (int n = 1; n <= TUserData::kRestaurantCount; ++n)
        LoadLevelPack(TString::Format("config/levels/pack%d.xml", n));
    LoadLevelPack("config/levels/endless_pack.xml");
}

// The swap must come before the Clear: the map emptied is the one filled two preloads ago, while
// the map now in mPrevious still holds the last screen's assets as the new names are queued and
// loaded.
void TResourceManager::BeginPreload()
{
    mPending.clear();
    std::swap(mCurrent, mPrevious);
    mCurrent->Clear();
}

// The folder is a printf format and number fills its %d; folders without one ignore it.
// Queue("chef/%d/", {"stand"}, kAnimationKind, 3) sets mPending["chef/3/stand"] to 1. As mPending
// is a map, a name queued twice keeps one entry with the later kind.
void TResourceManager::Queue(const char* folder, std::initializer_list<const char*> names, int kind,
    int number)
{
    TString prefix = TString::Format(folder, number);
    for (const char* name : names)
        mPending[prefix + name] = kind;
}

// Leaves the list empty when the restaurant is outside 1..kRestaurantCount; otherwise copies that
// row, so restaurant 2 yields {1, 2, 3, 4, 5, 6}.
void TResourceManager::BuildCustomerTypeList()
{
    mCustomerTypes.clear();
    int r = CurrentRestaurant();
    if (r >= 1 && r <= TUserData::kRestaurantCount)
        mCustomerTypes = kCustomerKinds[r - 1];
}

void TResourceManager::PreloadGameTextures()
{
    // BeginPreload comes first because it empties mPending; mTotal is taken last, after every
    // Queue call, as the count of distinct names.
    BeginPreload();
    int r = CurrentRestaurant();
    // s picks the chair, tray and station folders: 1 when r is 5, r itself otherwise.
    int s = r == 5 ? 1 : r;
    // A restaurant below 5 shows comic r + 1 (r = 1 queues comics/comic_2_1, the empty name adding
    // nothing to the prefix); r of 5 or more takes the two comic_6 pages.
    if (r < 5)
        Queue("comics/comic_%d_1", {""}, kTextureKind, r + 1);
    else
        Queue("comics/", {"comic_6_1", "comic_6_2"}, kTextureKind);
    QueueGameFixed(r);
    QueueGameAnimations(r);
    QueueGameByRestaurant(r, s);
    QueueCustomers();
    mTotal = static_cast<float>(mPending.size());
}

void TResourceManager::QueueGameFixed(int r)
{
    // Folders with %d take the current restaurant r; the others are the same on every restaurant.
    const int T = kTextureKind;
    Queue("ui/buttons/", {"pause_buttondown", "pause_buttonrollover", "pause_buttonup", "shop_arrow_l",
        "shop_arrow_l_a", "shop_arrow_l_dis", "shop_arrow_l_p", "shop_arrow_r", "shop_arrow_r_a",
        "shop_arrow_r_dis", "shop_arrow_r_p", "shop_button", "shop_button_a", "shop_button_dis",
        "shop_button_p", "shop_frame", "shop_frame_a", "shop_frame_p", "shop_frame_dis", "shop_frame_dec",
        "shop_frame_dec_a", "shop_frame_dec_p"}, T);
    Queue("ui/surfaces/", {"largedialog", "panel", "panel_score", "panel_stars", "shop_confirm_panel",
        "panel_tutorial", "fullscreendialog", "tutorial_arrow1", "black"}, T);
    Queue("ui/levelover/", {"expert", "zib_lose", "zib_win", "levelover"}, T);
    Queue("ui/levelintro/", {"levelintro", "intro1", "intro2"}, T);
    Queue("restaurants/", {"plate_effect", "plate_chili_effect", "note", "snow", "stove_button_effect",
        "stove_button", "stove_button_a", "stove_button_dis", "pointer"}, T);
    Queue("customers/", {"cloud", "cloud_a", "noise", "hippie_heart"}, T);
    Queue("progress/", {"progress_back"}, T);
    Queue("restaurants/%d/interior/", {"floor01", "floor02", "wall01", "wall02", "cooker_hood_left01",
        "cooker_hood_right01", "center_table01", "center_table_w1", "center_table_w2", "right_table_raw",
        "left_table_raw", "counter1", "counter2", "upg_counter1", "upg_counter2", "table_fruits",
        "upgrade01", "upgrade02", "upgrade03", "upg_upgrade02", "upg_upgrade03", "closed_rest"}, T, r);
    Queue("restaurants/%d/items/", {"snack_bottom01", "snack_top01", "snack_top02", "smoothie01",
        "smoothie02", "dessert01", "mc_item01", "mc_item02", "ml_item_raw01", "ml_item_raw02",
        "ml_item_raw03", "mr_item_raw01", "mr_item_raw02", "mr_item_raw03", "ml_item_bad01",
        "ml_item_bad02", "ml_item_bad03", "mr_item_bad01", "mr_item_bad02", "mr_item_bad03", "fruit01",
        "fruit02", "ml_item01", "ml_item02", "ml_item03", "mr_item01", "mr_item02", "mr_item03"}, T, r);
    Queue("restaurants/common/items/", {"coffee01", "souse01", "souse02"}, T);
    Queue("restaurants/%d/objects/snack_bottom/", {"station01"}, T, r);
    Queue("restaurants/%d/objects/dessert_st/", {"dessert_st"}, T, r);
    Queue("restaurants/%d/objects/main_center/", {"station01", "station02"}, T, r);
    Queue("restaurants/%d/objects/fruits/", {"fruit01", "fruit02"}, T, r);
    Queue("restaurants/%d/objects/coffee_st/", {"coffee_glow"}, T, r);
    // Both main stations take the same twelve names in their own folders.
    for (const char* side : {"restaurants/%d/objects/main_left/", "restaurants/%d/objects/main_right/"}) {
        Queue(side, {"item_raw01", "item_raw02", "item_raw03", "item_bad01", "item_bad02", "item_bad03",
            "item_unready01", "item_unready02", "item_unready03", "item01", "item02", "item03"}, T, r);
    }
    Queue("restaurants/common/objects/souses/", {"souse01", "souse02"}, T);
    Queue("restaurants/common/objects/chili_st/", {"chili_st", "chili_st02", "chili_glow"}, T);
    Queue("restaurants/common/objects/jukebox/", {"jukebox", "jukebox02", "jukebox_glow"}, T);
    Queue("shop/", {"border_bottom", "border_top", "border_left", "border_right"}, T);
    Queue("shop/common/", {"stub"}, T);
    Queue("shop/common/objects/zib/", {"upg01", "upg02"}, T);
    Queue("shop/%d/objects/velka/", {"upg01", "upg02"}, T, r);
    Queue("shop/%d/objects/coffee_st/", {"upg02", "upg03"}, T, r);
    Queue("shop/%d/objects/smoothie_st/", {"upg01", "upg02"}, T, r);
    Queue("shop/%d/objects/main_left/", {"upg01", "upg02", "upg03"}, T, r);
    Queue("shop/%d/objects/main_right/", {"upg01", "upg02", "upg03"}, T, r);
    Queue("shop/common/icons/zib/", {"upg02", "upg02_d"}, T);
    Queue("shop/%d/icons/velka/", {"upg02", "upg02_d"}, T, r);
    Queue("shop/%d/icons/coffee_st/", {"upg01", "upg02", "upg01_d", "upg02_d"}, T, r);
    Queue("shop/%d/icons/smoothie_st/", {"upg02", "upg02_d"}, T, r);
    Queue("shop/%d/icons/main_center/", {"upg02", "upg02_d"}, T, r);
    Queue("shop/%d/icons/main_left/", {"upg02", "upg03", "upg02_d", "upg03_d"}, T, r);
    Queue("shop/%d/icons/main_right/", {"upg02", "upg03", "upg02_d", "upg03_d"}, T, r);
    Queue("shop/%d/icons/counters/", {"upg02", "upg02_d"}, T, r);
    Queue("shop/common/icons/chili_st/", {"upg01", "upg02", "upg01_d", "upg02_d"}, T);
    Queue("shop/common/icons/jukebox/", {"upg01", "upg01_d", "upg02", "upg02_d"}, T);
    Queue("shop/common/icons/super_flame/", {"stove_button", "stove_button_dis"}, T);
    Queue("shop/%d/icons/interior/", {"chair", "chair_d", "floor", "floor_d", "wall", "wall_d", "upg01",
        "upg01_d", "upgrade02", "upgrade03", "upgrade02_d", "upgrade03_d"}, T, r);
    // Each help name goes through Queue alone, giving help/<name>.
    for (const char* name : kHelpTextures)
        Queue("help/", {name}, T);
}

void TResourceManager::QueueGameAnimations(int r)
{
    const int A = kAnimationKind;
    Queue("ui/levelintro/", {"zib_wink"}, A);
    Queue("ui/surfaces/", {"stars", "timer", "progress_score", "progress_score_expert",
        "progress_score_back"}, A);
    Queue("progress/", {"progress_red", "progress_green"}, A);
    Queue("restaurants/common/items/", {"dirty_plate01", "empty_plate01"}, A);
    Queue("restaurants/", {"effect_turbo", "cook_effect", "steam", "steam_bad"}, A);
    Queue("customers/", {"ear_steam", "mood"}, A);
    Queue("restaurants/common/objects/trashbin/", {"trashbin"}, A);
    Queue("chef/%d/", {"stand", "cough", "work", "work1"}, A, r);
    // The cook's order icons are still pictures.
    Queue("chef/%d/", {"item01", "item02"}, kTextureKind, r);
    Queue("zib/", {"stand", "stand1", "stand2", "run_u", "run_u1", "run_u2", "run_d", "run_d1", "run_d2",
        "run_r", "run_r1", "run_r2", "tune"}, A);
    Queue("restaurants/%d/items/", {"mc_item_anim01", "mc_item_anim02", "ml_item_anim01",
        "ml_item_anim02", "ml_item_anim03", "mr_item_anim01", "mr_item_anim02", "mr_item_anim03"}, A, r);
    Queue("restaurants/%d/objects/coffee_st/", {"coffee_st02", "coffee_st01"}, A, r);
    Queue("restaurants/%d/objects/smoothie_st/", {"smoothie_st202", "smoothie_st201", "smoothie_st101"},
        A, r);
    Queue("restaurants/%d/objects/yoghurt_st/", {"yoghurt01", "yoghurt02"}, A, r);
    // Kinds 1 to 10 give customers/01/ through customers/10/, whatever the restaurant; the menu
    // preload queues the same twenty names, so they are pending on both screens.
    for (int kind = 1; kind <= 10; ++kind)
        Queue(CustomerFolder(kind).CStr(), {"stand_happy", "stand_happy_mask"}, A);
}

// r picks the extras only one restaurant has, s the folders restaurant 5 shares with restaurant 1.
// For r = 5 this queues restaurants/5/interior/tv and crowd, but stations, chairs and trays from
// restaurants/1/.
void TResourceManager::QueueGameByRestaurant(int r, int s)
{
    const int T = kTextureKind;
    const int A = kAnimationKind;
    if (r == 2 || r == 4)
        Queue("restaurants/%d/interior/", {"background_top01"}, T, r);
    if (r == 5)
        Queue("restaurants/%d/interior/", {"tv"}, T, r);
    // The oil picture always comes from restaurant 1's folder, for restaurant 1 and for 5, which
    // uses restaurant 1's stations.
    if (r == 1 || r == 5)
        Queue("restaurants/1/objects/main_left/", {"oil"}, T);
    for (const char* side : {"restaurants/%d/objects/main_left/", "restaurants/%d/objects/main_right/"})
        Queue(side, {"bakeware", "lid", "station202", "station201", "station102", "station101"}, T, s);
    if (r == 2) {
        Queue("restaurants/2/interior/", {"car", "car_mask", "tree_shadows"}, T);
        Queue("restaurants/2/interior/", {"bird"}, A);
    }
    if (r == 5) {
        Queue("restaurants/5/interior/", {"crowd"}, A);
        Queue("restaurants/5/interior/", {"hat_1", "hat_2"}, T);
    }
    // Same folder, two kinds: the trays load as textures and the chairs as animations.
    Queue("restaurants/%d/chairs/", {"tray_grey01", "tray_red01", "tray_green01", "tray_blue01",
        "tray_yellow01", "tray_purple01", "tray_turquoise01"}, T, s);
    Queue("restaurants/%d/chairs/", {"chair_gray01", "chair_red01", "chair_green01", "chair_blue01",
        "chair_yellow01", "chair_purple01", "chair_turquoise01", "chair_nums"}, A, s);
}

// Rebuilds mCustomerTypes first, so GetCustomerTypes matches the restaurant being preloaded. Kind
// 4 adds the noise pair; kinds 8 and 9 add flirt and noise pairs and the shared evil_note, which
// stays one entry when both are present, as in restaurant 3.
void TResourceManager::QueueCustomers()
{
    BuildCustomerTypeList();
    for (int kind : mCustomerTypes) {
        TString folder = CustomerFolder(kind);
        for (const char* name : kCustomerAnimations) {
            // Each name is pending twice, as customers/08/sit_drink and
            // customers/08/sit_drink_mask for kind 8.
            mPending[folder + name] = kAnimationKind;
            mPending[folder + name + "_mask"] = kAnimationKind;
        }
        Queue(folder.CStr(), {"legs", "legs_mask"}, kAnimationKind);
        if (kind == 4)
            Queue(folder.CStr(), {"noise", "noise_mask"}, kAnimationKind);
        if (kind == 8 || kind == 9) {
            Queue(folder.CStr(), {"flirt", "flirt_mask", "noise", "noise_mask"}, kAnimationKind);
            Queue("customers/", {"evil_note"}, kTextureKind);
        }
    }
}

void TResourceManager::PreloadMenuTextures()
{
    // Same pattern as the game preload, BeginPreload first and mTotal last, but no restaurant
    // number is read: every name comes from fixed lists.
    BeginPreload();
    const int T = kTextureKind;
    const int A = kAnimationKind;
    Queue("comics/", {"comic_1_1", "comic_1_2"}, T);
    Queue("map/", {"background", "dot_off", "dot_on", "expert_off", "expert_on", "locked"}, T);
    // Each cafe adds three names: cafe_zib, cafe_zib_a and cafe_zib_dis. The temporary strings
    // behind the list live to the end of the statement, after Queue has copied them into keys.
    for (const char* cafe : {"cafe_zib", "cafe_velka", "cafe_italian", "cafe_japan", "cafe_zib_tv"}) {
        TString name = cafe;
        Queue("map/", {name.CStr(), (name + "_a").CStr(), (name + "_dis").CStr()}, T);
    }
    Queue("map/", {"cloud01"}, T);
    Queue("ui/buttons/", {"arrowleft_down", "arrowleft_over", "arrowleft_up", "buttondown",
        "buttonrollover", "buttonup", "checkdown", "checkdownover", "checkover", "checkup",
        "choosenamedown", "choosenameover", "long_button_down", "long_button_over", "long_button_up",
        "map_start_buttondown", "map_start_buttonrollover", "map_start_buttonup", "map_back_buttondown",
        "map_back_buttonrollover", "map_back_buttonup", "shop_arrow_l", "shop_arrow_l_a",
        "shop_arrow_l_dis", "shop_arrow_l_p", "shop_arrow_r", "shop_arrow_r_a", "shop_arrow_r_dis",
        "shop_arrow_r_p"}, T);
    Queue("hiscore/", {"highscore_background", "p1icon"}, T);
    Queue("ui/surfaces/", {"fullscreendialog", "mainmenu", "largedialog", "panel", "textfield"}, T);
    // Each medal adds its picture and its _dis form under medals/.
    for (const char* medal : {"velkarest", "expertlevels", "zibrest", "zibtv", "gamecomplete",
             "superservice", "dovirest", "ombrelrest", "totalscore"}) {
        TString name = medal;
        Queue("medals/", {name.CStr(), (name + "_dis").CStr()}, T);
    }
    for (const char* name : kHelpTextures)
        Queue("help/", {name}, T);
    Queue("map/", {"pan_fire", "button_mask", "button_mask1", "button_mask2"}, A);
    Queue("ui/surfaces/", {"timer"}, A);
    Queue("zib/", {"run_r"}, A);
    for (int kind = 1; kind <= 10; ++kind)
        Queue(CustomerFolder(kind).CStr(), {"stand_happy", "stand_happy_mask"}, A);
    mTotal = static_cast<float>(mPending.size());
}
