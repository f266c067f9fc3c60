import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { GroupPickerDialog } from './GroupPickerDialog';
import { RenameGroupDialog } from './RenameGroupDialog';
import { contactRecord } from './testing/contacts';

afterEach(cleanup);

function renderPicker(
  onSubmit = vi.fn(async () => {}),
  contacts = [contactRecord('m', 'Mert'), contactRecord('a', 'Ayla'), contactRecord('s', 'Selin')],
) {
  const onClose = vi.fn();
  render(
    <GroupPickerDialog
      title="Create a new group"
      description="d"
      confirmLabel="Create group"
      contacts={contacts}
      onSubmit={onSubmit}
      onClose={onClose}
    />,
  );
  return { onSubmit, onClose, confirm: screen.getByRole('button', { name: 'Create group' }) };
}

describe('group picker', () => {
  it('lists people by name and gives back the ids in the order they were ticked, with the trimmed name', async () => {
    const { onSubmit, onClose, confirm } = renderPicker();
    const names = screen
      .getAllByRole('checkbox')
      .map((box) => box.closest('label')!.querySelector('.group-picker-person-name')!.textContent);
    expect(names).toEqual(['Ayla', 'Mert', 'Selin']);
    expect(confirm).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByLabelText(/Selin/));
    fireEvent.click(screen.getByLabelText(/Ayla/));
    expect(screen.getByText('2 people selected')).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText('Type a group name, or leave it empty'), { target: { value: '  Crew  ' } });
    fireEvent.click(confirm);
    expect(onSubmit).toHaveBeenCalledWith(['s', 'a'], 'Crew');
    await waitFor(() => expect(onClose).toHaveBeenCalled());
  });

  it("shows people's names with their hidden characters written out", () => {
    renderPicker(undefined, [contactRecord('m', 'Mert\u202Eabc')]);
    expect(document.querySelector('.group-picker-person-name')?.textContent).toBe('Mert[U+202E]abc');
  });

  it('refuses a name longer than 64 characters in the form', () => {
    const { onSubmit, confirm } = renderPicker();
    fireEvent.click(screen.getByLabelText(/Mert/));
    const field = screen.getByPlaceholderText('Type a group name, or leave it empty');
    fireEvent.change(field, { target: { value: 'x'.repeat(65) } });
    expect(screen.getByText('Up to 64 characters')).toBeTruthy();
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(confirm).toHaveProperty('disabled', true);
    fireEvent.submit(confirm.closest('form')!);
    expect(onSubmit).not.toHaveBeenCalled();
    // 64 characters, and surrounding spaces, are fine.
    fireEvent.change(field, { target: { value: ` ${'x'.repeat(64)} ` } });
    expect(confirm).toHaveProperty('disabled', false);
  });

  it('stays open with its choices when the request fails, and says so when nobody can be chosen', async () => {
    const { onClose, confirm } = renderPicker(vi.fn(async () => Promise.reject(new Error('no'))));
    fireEvent.click(screen.getByLabelText(/Mert/));
    fireEvent.click(confirm);
    expect(confirm.textContent).toBe('Saving...');
    await waitFor(() => expect(confirm.textContent).toBe('Create group'));
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByLabelText<HTMLInputElement>(/Mert/).checked).toBe(true);
    cleanup();
    renderPicker(undefined, []);
    expect(screen.getByText('There are no eligible friends for this action.')).toBeTruthy();
  });
});

describe('rename dialog', () => {
  it('starts from the current name, refuses an empty or too long one and gives back the trimmed name', async () => {
    const onSubmit = vi.fn(async () => {});
    const onClose = vi.fn();
    render(<RenameGroupDialog currentName="Weekend plans" onSubmit={onSubmit} onClose={onClose} />);
    const field = screen.getByDisplayValue('Weekend plans');
    const submit = screen.getByRole('button', { name: 'Update name' });
    fireEvent.change(field, { target: { value: '   ' } });
    expect(submit).toHaveProperty('disabled', true);
    fireEvent.change(field, { target: { value: 'y'.repeat(65) } });
    expect(submit).toHaveProperty('disabled', true);
    fireEvent.change(field, { target: { value: ' Trip ' } });
    fireEvent.click(submit);
    expect(onSubmit).toHaveBeenCalledWith('Trip');
    await waitFor(() => expect(onClose).toHaveBeenCalled());
  });
});
