#pragma once

namespace assets {

// Registers the template component types "WidgetReference" (property "widgetComponent": the
// widgets' paths below the object, "" for the object itself) and "SwitchButton" ("buttonOn",
// "buttonOff": the paths of the two buttons' objects).
void RegisterWidgetTemplateTypes();

}  // namespace assets
