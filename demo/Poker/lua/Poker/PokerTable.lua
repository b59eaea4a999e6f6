-- PokerTable: the card table of the demo. It deals a hand of 13 cards face down at the bottom of
-- the screen and turns them over one after the other; the player taps a card to raise it, or
-- drags across the hand to raise (or lower) every card passed over. Above the hand lies the last
-- play, three cards on the table, the landlord's marked; when they have turned over,
-- PokerTable.onLastPlayShown is called (the game shows its sparkle there). Above them a modelled
-- 3D card shows the ace of hearts on its face and turns over with its own animation. Everything
-- comes from the space's bundle "cards": the face sheets, the back, the mark, the card model and
-- the templates of the cards and rows.
PokerTable = {}

-- The hand: one-byte card codes, the suit in the high nibble (0 diamonds, 1 clubs, 2 hearts,
-- 3 spades) and the rank in the low one; 0x4E and 0x4F are the jokers.
local HAND = { 0x03, 0x13, 0x24, 0x05, 0x15, 0x07, 0x38, 0x09, 0x2A, 0x1B, 0x0C, 0x31, 0x4F }
local PLAYED = { 0x1A, 0x2A, 0x3A }

-- Object scripts: the shell asks ObjectBase for the table of every card and row it creates.
local PokerCard = {}
function PokerCard.Awake(object) end

-- A row places its cards from its own layout settings, centred ("middle") along its x axis.
local PokerRow = {}
function PokerRow.Layout(layer)
  local cards = layer.cardlist
  local space = layer.cardSpace
  for i, card in ipairs(cards) do
    local x = (i - (#cards + 1) / 2) * space
    local y = card.isShooted and card.shootDistance or 0
    card.transform.localPosition = Engine.Vector3.New(x, y, 0)
    card:setSortingOrder(i - 1)
  end
end

-- The hall's Main.lua keeps the object scripts; a space run alone (--test-scene) has none.
if RegisterObjectScript then
  RegisterObjectScript("PokerCard", PokerCard)
  RegisterObjectScript("PokerRow", PokerRow)
end

local bundle, steps, clock = nil, {}, 0

-- Runs `action` once `delay` seconds after the table opened.
local function At(delay, action)
  steps[#steps + 1] = { time = delay, action = action }
end

local function Asset(name, kind)
  local asset = bundle:LoadAsset(name, kind)
  if not asset then Util.LogError("PokerTable: the bundle has no " .. kind .. " " .. name) end
  return asset
end

local function Name(code)
  local ranks = { "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "小王", "大王" }
  local suits = { [0] = "方块", "梅花", "红桃", "黑桃", "" }
  local rank, suit = code % 16, math.floor(code / 16)
  return (suits[suit] or "") .. (ranks[rank] or "?")
end

local function ShowSelection()
  local chosen = {}
  for _, card in ipairs(PokerTable.hand.cardlist) do
    if card.isShooted then chosen[#chosen + 1] = Name(card.cardData) end
  end
  Util.Log("PokerTable: " .. (#chosen == 0 and "未选牌" or ("已选 " .. #chosen .. " 张：" .. table.concat(chosen, " "))))
end

local function Deal(row, template, code)
  local object = Engine.SceneObject.Instantiate(Asset(template, "GameObject"), row.transform)
  local card = object:GetComponent(CardSprite)
  if card.is2DCard then
    object.transform:Find("back").sceneObject:GetComponent(Engine.Image).sprite = PokerTable.back
    object.transform:Find("front/landlord").sceneObject:GetComponent(Engine.Image).sprite = PokerTable.mark
  else
    card.spriteRendererBk.sprite = PokerTable.back
    object.transform:Find("obj/node/front/landlord").sceneObject:GetComponent(Engine.SpriteRenderer).sprite =
      PokerTable.mark
  end
  row:appendCard(card)
  card:setCardData(code, 0)
  card:ShowBack(false)
  return card
end

-- The modelled card: PokerModel.gltf, whose face material has the face sheet as its texture,
-- shows the face of a card code by moving that texture's window over the sheet, and turns over
-- with the model's animation "Take 001".
local function PlaceModelCard(tableObject)
  local model = Asset("PokerModel", "Model")
  if not model then return end
  local object = model:Instantiate(tableObject.transform)
  object.transform.localPosition = Engine.Vector3.New(0, 1.9, 0)
  object.transform.localScale = Engine.Vector3.New(1.1, 1.1, 1.1)
  local card = object:AddComponent(AnimationPoker)
  card:SetCardDataAni(0x21, 0)  -- the ace of hearts
  card:SetAnimationSpeed(0.75)
  At(0.8, function() card:TurnCardAni() end)
end

function PokerTable.Open()
  bundle = LuaHelper.GetResManager():LoadAssetBundle("Poker", "poker_cards")
  if not bundle then
    Util.LogWarning("PokerTable: no card bundle (the table needs the packed space)")
    return
  end
  -- The card game takes the screen over from the hall's logo, loading screen and panels.
  for _, name in ipairs({ "Logo", "Load(Clone)" }) do
    local screen = Engine.SceneObject.Find(name)
    if screen then screen:SetActive(false) end
  end
  local panels = LuaHelper.GetPanelManager()
  if panels then panels:HidePanels() end

  PokerTable.back = Asset("back", "Sprite")
  PokerTable.mark = Asset("mark", "Sprite")
  local tableObject = Engine.SceneObject.Instantiate(Asset("Table", "GameObject"))
  -- The table's own camera, drawn over the hall's stage camera: 2.2 units above and below a centre
  -- a little above the table's middle, so the last play lies in the middle of the screen and the
  -- felt fills it.
  local cameraObject = Engine.SceneObject.New("TableCamera")
  cameraObject.transform:SetParent(tableObject.transform)
  cameraObject.transform.localPosition = Engine.Vector3.New(0, 0.6, -10)
  local camera = cameraObject:AddComponent(Engine.Camera)
  camera.orthographic = true
  camera.orthographicSize = 2.2
  camera.depth = 1
  tableObject.transform:Find("Felt").sceneObject:GetComponent(Engine.SpriteRenderer).sprite = Asset("felt", "Sprite")
  local factory = tableObject.transform:Find("Factory").sceneObject:GetComponent(CardSpritesCtrl)
  factory.OldCardTexture = Asset("faces", "Texture2D")
  factory.NewCardTexture = Asset("faces_tagged", "Texture2D")
  factory:CreateSprites()

  -- The last play on the table: 3D cards with the landlord's mark on the first.
  local row = tableObject.transform:Find("Row").sceneObject:GetComponent(CardLayer)
  for _, code in ipairs(PLAYED) do Deal(row, "TableCard", code) end
  row.cardlist[1]:ShowFlag("obj/node/front/landlord", true)
  PokerRow.Layout(row)

  -- The hand, sorted by rank (the jokers last), face down.
  local handObject = Engine.SceneObject.Instantiate(Asset("Hand", "GameObject"))
  PokerTable.hand = handObject:GetComponent(CardLayer)
  table.sort(HAND, function(a, b) return (a % 16) * 16 + math.floor(a / 16) < (b % 16) * 16 + math.floor(b / 16) end)
  for _, code in ipairs(HAND) do
    local card = Deal(PokerTable.hand, "HandCard", code)
    card:setListener(function(event)
      if event == "Shoot" then ShowSelection() end
    end)
  end
  PokerTable.hand.cardlist[#HAND]:ShowFlag("landlord", true)
  PokerRow.Layout(PokerTable.hand)

  for i, card in ipairs(PokerTable.hand.cardlist) do
    At(0.4 + i * 0.08, function() card:TurnCard() end)
  end
  At(2.0, function()
    for _, card in ipairs(row.cardlist) do card:TurnCard() end
    if PokerTable.onLastPlayShown then PokerTable.onLastPlayShown() end
  end)
  PlaceModelCard(tableObject)

  local pump = tableObject:AddComponent(CallLuaFunctionUpdate)
  pump.updateCallBack = function()
    clock = clock + Engine.Time.deltaTime
    while steps[1] and steps[1].time <= clock do
      table.remove(steps, 1).action()
    end
  end
  table.sort(steps, function(a, b) return a.time < b.time end)
  Util.Log("PokerTable: dealt " .. #HAND .. " cards")
end
