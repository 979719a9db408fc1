-- The submit dialog of the hiscore screen, over it. The window prefilled gNameEdit, gAccountEdit,
-- gPassEdit, gRemember and gEligibleScore; SubmitToServer sends, and the window closes the
-- dialog once the score is answered. After an error only the OK button is left.
ReadFile( 'scripts/menustyle.lua' )

function Send()
  SubmitToServer( TrimSpaces( GetLabel( 'nameedit' ) ), TrimSpaces( GetLabel( 'accountedit' ) ),
    GetLabel( 'passedit' ), GetButtonToggleState( 'remember' ) )
end

function Field( name, y, label, text, password )
  return Text{ name = name .. 'label', x = 20, y = y, w = 160, h = 26, font = kSmallFont, label = GetString( label ) },
    TextField( name, 180, y, 'ui/menu/field_small', { w = 184, h = 22, font = kPaperFont, length = 32, label = text,
      password = password } )
end

gSubmitForm = { name = 'submitform', x = 0, y = 50, w = 400, h = 230,
  Text{ name = 'score', x = 20, y = 0, w = 360, h = 26, font = kMenuFont, label = tostring( gEligibleScore ) },
  SmallButton( 'remember', 20, 130, 'submit_remember', nil, kToggle ),
  SmallButton( 'submittoserver', 60, 180, 'submit_send', Send, kPush, { default = true } ),
  BackButton( 'cancel', 220, 180, 'cancel', function() CloseWindow() end ),
}
for _, child in ipairs( { Field( 'nameedit', 40, 'submit_name', gNameEdit ) } ) do
  table.insert( gSubmitForm, child )
end
for _, child in ipairs( { Field( 'accountedit', 70, 'submit_account', gAccountEdit ) } ) do
  table.insert( gSubmitForm, child )
end
for _, child in ipairs( { Field( 'passedit', 100, 'submit_password', gPassEdit, true ) } ) do
  table.insert( gSubmitForm, child )
end

MakeDialog{
  Window{ name = 'submitdialog', x = 200, y = 150, w = 400, h = 300,
    Bitmap{ name = 'panel', x = 0, y = 0, image = 'ui/menu/panel' },
    Title( 'title', 20, 10, 360, 'submit_title' ),
    Window( gSubmitForm ),
    Text{ name = 'submitconnect', x = 20, y = 120, w = 360, h = 30, font = kMenuFont, label = GetString( 'submit_connect' ) },
    Text{ name = 'submiterror', x = 20, y = 120, w = 360, h = 90, font = kSmallFont, label = '' },
    SmallButton( 'submiterrorok', 140, 240, 'ok', function() CloseWindow() end, kPush,
      { default = true, cancel = true } ),
  },
}
EnableWindow( 'submitconnect', false )
EnableWindow( 'submiterror', false )
EnableWindow( 'submiterrorok', false )
SetButtonToggleState( 'remember', gRemember )
EnableWindow( 'submittoserver', gNameEdit ~= '' or gAccountEdit ~= '' )
SetFocus( 'nameedit' )
