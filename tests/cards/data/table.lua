-- The card table of the card tests: loads the packed space "Cards" and deals cards from its
-- templates. Every card's table ("ObjectBase") journals what it hears, one line per call:
-- "<object> <event>".
journal = {}

function Note(line)
  journal[#journal + 1] = line
end

function TakeJournal()
  local text = table.concat(journal, "\n")
  journal = {}
  return text
end

function ObjectBase(script)
  local t = {}
  t.Awake = function(object) t.object = object end
  local function note(event)
    return function() Note(t.object.name .. " " .. event) end
  end
  t.OnTurnComplete = note("OnTurnComplete")
  t.onShootUp = note("onShootUp")
  t.setTouchBegin = note("setTouchBegin")
  t.OnDestroy = note("OnDestroy")
  return t
end

function LoadTable()
  bundle = res:LoadAssetBundle("Cards", "cards_table")
  backSprite = bundle:LoadAsset("back", "Sprite")
  markSprite = bundle:LoadAsset("mark", "Sprite")
end

function Texture(name)
  return bundle:LoadAsset(name, "Texture2D")
end

-- The face factory with the first sheet `old` and, when given, the second sheet `new`.
function MakeFactory(old, new)
  local object = Engine.SceneObject.Instantiate(bundle:LoadAsset("Factory", "GameObject"))
  factory = object:GetComponent(CardSpritesCtrl)
  factory.OldCardTexture = old and Texture(old)
  factory.NewCardTexture = new and Texture(new)
  factory:CreateSprites()
  return factory
end

function MakeRow(template, name)
  local object = Engine.SceneObject.Instantiate(bundle:LoadAsset(template or "Row", "GameObject"))
  object.name = name or "row"
  return object:GetComponent(CardLayer)
end

-- A card of `template` named `name` in `row` at local x (and y), its back sprite set.
function Deal(row, template, name, x, y)
  local object = Engine.SceneObject.Instantiate(bundle:LoadAsset(template, "GameObject"),
                                                row and row.transform or nil)
  object.name = name
  object.transform.localPosition = Engine.Vector3.New(x or 0, y or 0, 0)
  local card = object:GetComponent(CardSprite)
  if card.is2DCard then
    object.transform:Find("back").sceneObject:GetComponent(Engine.Image).sprite = backSprite
    object.transform:Find("front/mark").sceneObject:GetComponent(Engine.Image).sprite = markSprite
  else
    card.spriteRendererBk.sprite = backSprite
    for _, flag in ipairs({"flagA", "flagB"}) do
      local mark = object.transform:Find("obj/node/front/" .. flag)
      if mark then mark.sceneObject:GetComponent(Engine.SpriteRenderer).sprite = markSprite end
    end
  end
  if row then row:appendCard(card) end
  return card
end

function Angles(card)
  local node = card.is2DCard and card.transform or card.transform:Find("obj/node")
  return node.localEulerAngles
end

-- An effect of `template` named `name` with its controller `effect`; its skeleton, if any, gets
-- the test skeleton (which starts the template's starting animation once).
function MakeEffect(template, name)
  local object = Engine.SceneObject.Instantiate(bundle:LoadAsset(template, "GameObject"))
  object.name = name
  effect = object:GetComponent(AnimController)
  if effect.skeleton then effect.skeleton.skeletonData = bundle:LoadAsset("pulse", "SkeletonData") end
  return effect
end

-- A callback that journals "<tag> <object name>".
function Journalling(tag)
  return function(name) Note(tag .. " " .. name) end
end
